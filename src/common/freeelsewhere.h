#pragma once

#include <QThreadPool>
#include <memory>
#include <utility>

// Frees a large value (a list of many thousand rows, say) on a pool thread, so that the window's
// thread does not spend its time giving the memory back. The value must own nothing that belongs
// to one thread: texts and numbers, not objects.
template <typename T> void FreeElsewhere(T&& value)
{
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QThreadPool>
#include <malloc.h>
#include <memory>
#include <utility>

// Frees a large value (a list of many thousand rows, say) on a pool thread, so that the window's
// thread does not spend its time giving the memory back. The value must own nothing that belongs
// to one thread: texts and numbers, not objects.
template <typename T> void FreeElsewhere(T&& value)
{
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable {
        held.reset();
        // Small blocks freed amid the heap stay with the program: the pages they left whole are
        // given back to the system, or a list and the one that replaced it would both stay
        // resident.
        malloc_trim(0);
    });
}

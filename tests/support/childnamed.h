// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <stdexcept>

// A control of a window or view found by its object name, as a user finds it by its place:
// tests drive what the user sees without reaching into the class. A missing control ends the
// test with its name rather than with a null pointer.
template <typename T>
T* childNamed(const QObject* parent, const QString& name)
{
    T* child = parent->findChild<T*>(name);
    if (!child)
        throw std::runtime_error("no control named " + name.toStdString());
    return child;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// While it lives, the sockets the calling thread makes are made inside a network namespace the
// test made (one "ip netns" knows by name); they stay there when it goes.
class ThreadInside final {
public:
    explicit ThreadInside(const QString& ns);
    ~ThreadInside();
    ThreadInside(const ThreadInside&) = delete;
    ThreadInside& operator=(const ThreadInside&) = delete;

    bool inside() const { return m_inside; }

private:
    int m_original;
    bool m_inside = false;
};

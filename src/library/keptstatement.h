// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct sqlite3_stmt;

// One use of a statement the connection keeps compiled: on every way out it is reset and its
// bindings cleared, ready for its next use.
struct KeptStatement {
    sqlite3_stmt* handle;
    ~KeptStatement();
    operator sqlite3_stmt*() const { return handle; }
};

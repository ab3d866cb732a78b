// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringView>

struct sqlite3_stmt;

// Binding the library's texts to a statement's parameters.

// Binds a text as UTF-8, copied by SQLite.
void BindText(sqlite3_stmt* statement, int index, QStringView text);

// Binds a text that outlives the statement's step as the UTF-16 it is held in, which SQLite
// converts once, where the common way converts it and then has SQLite copy it. A text with
// surrogates goes the common way, so that a lone one is stored as every other text stores it.
void BindKeptText(sqlite3_stmt* statement, int index, QStringView text);

// A folder or file name with bytes that are not UTF-8 is kept as a BLOB of those bytes: SQLite
// keeps them as they are, and a name in UTF-8, kept as TEXT as it always was, never equals one.
// Where names are compared lowered, the bytes are bound as the TEXT that LOWER() makes of either.
// False for a name in UTF-8, left for the caller to bind as text.
bool BindStrayName(sqlite3_stmt* statement, int index, QStringView name, bool lowered);

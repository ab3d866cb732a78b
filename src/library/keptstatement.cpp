// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/keptstatement.h"

#include <sqlite3.h>

// Runs on every way out of the scope, unwinding included.
KeptStatement::~KeptStatement()
{
    sqlite3_reset(handle);
    sqlite3_clear_bindings(handle);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/networklog.h"

// Defaulting to info hides these debug messages unless a logging rule enables them.
Q_LOGGING_CATEGORY(lcNetwork, "tavrin.network", QtInfoMsg)
Q_LOGGING_CATEGORY(lcQueries, "tavrin.queries", QtInfoMsg)

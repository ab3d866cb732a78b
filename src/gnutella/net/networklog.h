// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The engine's own log of its network work: debug messages, silent unless asked for
// (QT_LOGGING_RULES="tavrin.network.debug=true"), so nothing reaches the user's terminal.
Q_DECLARE_LOGGING_CATEGORY(lcNetwork)
// Each query an ultrapeer takes from one of its leaves (QT_LOGGING_RULES="tavrin.queries.debug=true"):
// what a leaf actually sends, counted by tests that hold a node to a rate of queries.
Q_DECLARE_LOGGING_CATEGORY(lcQueries)

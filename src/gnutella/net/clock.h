// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>

namespace gnutella {

// Milliseconds of the wall clock: the one time base of the engine's windows, limits and retries.
inline qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

} // namespace gnutella

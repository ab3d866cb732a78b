// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Asks the desktop to open a file, a folder or a web page with its usual program; false when
// no program could be asked (none is installed, or the target is not a valid address).
bool ShellOpen(const QString& target);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program's README.md on this computer, or an empty text when there is none: beside the
// program, in the documentation folder of the prefix the program is installed under
// (<prefix>/share/doc/tavrin), in the system's documentation folders, or, for a program run
// from its build folder (a Data folder beside it), in its sources. programFolder is the
// executable's folder.
QString LocalReadme(const QString& programFolder);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <optional>

// The command line's questions the program answers without a window: --help and --version are
// answered on the standard output before any display is opened, so they work in a terminal
// without one. Anything else (magnet links) is for the window.
class CommandLine final {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
public:
    // The exit code when the arguments asked for help or the version, which was printed;
    // nothing when the program is to start.
    static std::optional<int> AnswerWithoutWindow(int argc, char** argv);
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a command said (its output and error output together) and its exit code: -1 when it
// could not start, crashed or took more than ten seconds.
struct CommandResult {
    int code = -1;
    QString output;
};

// Runs program with args, writing input to it, and waits up to ten seconds for it to end.
CommandResult runCommand(const QString& program, const QStringList& args, const QByteArray& input = {});

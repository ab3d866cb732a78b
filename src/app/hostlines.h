// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// Host addresses as a user types them: "a.b.c.d:port", one a line (blanks and commas also part
// them). hosts holds each address that reads as such once, in the order typed; rejected the
// lines that hold anything else.
struct HostLines {
    QStringList hosts;
    QStringList rejected;

    static HostLines Parse(const QString& text);
};

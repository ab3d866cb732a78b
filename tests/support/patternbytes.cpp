// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/patternbytes.h"

QByteArray PatternBytes(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + seed + i / 777) & 0xFF);
    return bytes;
}

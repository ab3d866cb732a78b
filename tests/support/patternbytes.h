// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// Bytes that repeat only over long stretches, different for each seed: a file's contents in
// tests of hashing, where a byte out of place must change the outcome.
QByteArray PatternBytes(qsizetype size, int seed);

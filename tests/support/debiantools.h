// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Runs the encoders and taggers that Debian ships (ffmpeg, lame, sox, id3v2, eyeD3, mid3v2),
// so that tests can read files made the way today's programs make them.
namespace debiantools {

// The programs of the list that are not installed, each named with its Debian package.
QStringList missing(const QStringList& programs);
// Runs a program to its end in folder; empty when it succeeded, else what went wrong.
QString run(const QString& folder, const QString& program, const QStringList& arguments);
// A 3-second 440 Hz tone as a 128 kbit/s MP3 without any tag, made by ffmpeg.
QString untaggedMp3(const QString& folder, const QString& name);

} // namespace debiantools

// Skips the running test, naming the packages that would let it run.
#define SKIP_WITHOUT_TOOLS(...)                                                                              \
    do {                                                                                                     \
        const QStringList absent = debiantools::missing({__VA_ARGS__});                                      \
        if (!absent.isEmpty())                                                                               \
            GTEST_SKIP() << "needs " << absent.join(QStringLiteral(", ")).toStdString();                     \
    } while (false)

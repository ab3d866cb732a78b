// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/debiantools.h"

#include <QHash>
#include <QProcess>
#include <QStandardPaths>

namespace debiantools {

QStringList missing(const QStringList& programs)
{
    static const QHash<QString, QString> packages{
        {QStringLiteral("ffmpeg"), QStringLiteral("ffmpeg")},
        {QStringLiteral("lame"), QStringLiteral("lame")},
        {QStringLiteral("sox"), QStringLiteral("sox")},
        {QStringLiteral("id3v2"), QStringLiteral("id3v2")},
        {QStringLiteral("eyeD3"), QStringLiteral("eyed3")},
        {QStringLiteral("mid3v2"), QStringLiteral("python3-mutagen")}};
    QStringList absent;
    for (const QString& program : programs)
        if (QStandardPaths::findExecutable(program).isEmpty())
            absent << QStringLiteral("%1 (Debian package %2)").arg(program, packages.value(program, program));
    return absent;
}

QString run(const QString& folder, const QString& program, const QStringList& arguments)
{
    QProcess process;
    // The tools read non-ASCII arguments (tag texts) by the locale: the texts given are UTF-8,
    // whatever locale the tests themselves run in.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return program + QStringLiteral(" did not start");
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return program + QStringLiteral(" did not finish");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    return {};
}

QString untaggedMp3(const QString& folder, const QString& name)
{
    const QString failure =
        run(folder, QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=3"),
             QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
             QStringLiteral("128k"), QStringLiteral("-id3v2_version"), QStringLiteral("0"),
             QStringLiteral("-map_metadata"), QStringLiteral("-1"), name});
    return failure;
}

} // namespace debiantools

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/localreadme.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString LocalReadme(const QString& programFolder)
{
    const QString name = QStringLiteral("README.md");
    const QString installed = QStringLiteral("doc/tavrin/") + name;
    QStringList places{programFolder + QLatin1Char('/') + name,
                       programFolder + QStringLiteral("/../share/") + installed};
    places << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, installed);
    // Only a program run where it was built reads the sources; an installed one never does.
    if (QDir(programFolder + QStringLiteral("/Data")).exists())
        places << QStringLiteral(TAVRIN_SOURCE_DIR "/") + name;
    for (const QString& place : std::as_const(places))
        if (QFileInfo(place).isFile())
            return QDir::cleanPath(QFileInfo(place).absoluteFilePath());
    return {};
}

#include "platform/localreadme.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString LocalReadme(const QString& appPath)
{
    const QString name = QStringLiteral("README.md");
    const QString installed = QStringLiteral("doc/tavrin/") + name;
    QStringList places{appPath + QLatin1Char('/') + name,
                       appPath + QStringLiteral("/../share/") + installed};
    places << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, installed);
    places << QStringLiteral(TAVRIN_SOURCE_DIR "/") + name;
    for (const QString& place : std::as_const(places))
        if (QFileInfo(place).isFile())
            return QDir::cleanPath(QFileInfo(place).absoluteFilePath());
    return {};
}

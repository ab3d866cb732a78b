// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::unique_ptr<QSettings> OpenSettingsFile(const QString& productKey)
{
    QString name = productKey.section(QLatin1Char('\\'), -1, -1, QString::SectionSkipEmpty);
    if (name.isEmpty())
        name = productKey;
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, name,
                                                name);
    const QFileInfo info(settings->fileName());
    if (!info.exists()) {
        QDir().mkpath(info.absolutePath());
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
    }
    // A format error (a group line without its closing bracket) still leaves every readable
    // value readable, and a file that cannot be written can still be read.
    if (!QFileInfo(info.absoluteFilePath()).isReadable() ||
        settings->status() == QSettings::AccessError)
        return nullptr;
    return settings;
}

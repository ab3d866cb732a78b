// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/installlayout.h"

#include "engine/engineloader.h"

#include <QDir>
#include <QStandardPaths>

InstallLayout InstallLayout::Prepare(const QString& programFolder, const QString& engineFolder)
{
    InstallLayout layout;
    const QString engineName = QLatin1String(kEngineLibraryName);
    // A Data folder beside the executable marks a self-contained program. AppPath and the engine
    // library are then both the program folder, and Installed stays false.
    if (QDir(programFolder + QStringLiteral("/Data")).exists()) {
        layout.AppPath = programFolder;
        layout.EngineLibrary = programFolder + QLatin1Char('/') + engineName;
        layout.MusicFolder = programFolder + QStringLiteral("/My Music");
        return layout;
    }
    layout.Installed = true;
    layout.AppPath =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tavrin");
    layout.MusicFolder = layout.AppPath + QStringLiteral("/My Music");
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // A "My Music" folder left in AppPath by an earlier start wins. An empty XDG music location
    // also keeps AppPath's folder.
    if (!music.isEmpty() && !QDir(layout.MusicFolder).exists())
        layout.MusicFolder = music;
    // Data is what the installer laid out beside the executable; here the first start makes it.
    QDir().mkpath(layout.AppPath + QStringLiteral("/Data"));
    // engineFolder is relative to the executable, and cleanPath resolves it. For example,
    // "/usr/bin" with "../lib/tavrin" gives "/usr/lib/tavrin/" followed by the library name.
    layout.EngineLibrary =
        QDir::cleanPath(programFolder + QLatin1Char('/') + engineFolder + QLatin1Char('/') + engineName);
    return layout;
}

#include "app/installlayout.h"

#include "engine/engineloader.h"

#include <QDir>
#include <QStandardPaths>

InstallLayout InstallLayout::Prepare(const QString& programFolder, const QString& engineFolder)
{
    InstallLayout layout;
    const QString engineName = QLatin1String(kEngineLibraryName);
    if (QDir(programFolder + QStringLiteral("/Data")).exists()) {
        layout.AppPath = programFolder;
        layout.EngineLibrary = programFolder + QLatin1Char('/') + engineName;
        return layout;
    }
    layout.Installed = true;
    layout.AppPath =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tavrin");
    // Data is what the installer laid out beside the executable; here the first start makes it.
    QDir().mkpath(layout.AppPath + QStringLiteral("/Data"));
    layout.EngineLibrary =
        QDir::cleanPath(programFolder + QLatin1Char('/') + engineFolder + QLatin1Char('/') + engineName);
    return layout;
}

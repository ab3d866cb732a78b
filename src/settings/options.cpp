// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/options.h"

#include "settings/settingsfile.h"

#include <QVariant>
#include <algorithm>
#include <optional>
#include <limits>

namespace {

// Each key is stored under this group, as "Options/Name".
const QString kGroup = QStringLiteral("Options");

// A stored number, or nothing when the value is missing or not a 32-bit number.
std::optional<int32_t> storedNumber(const QSettings& settings, const QString& name)
{
    // A missing key yields nothing, so the caller's fallback applies.
    const QVariant value = settings.value(name);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    // The value is read as trimmed text, so " 5 " gives 5. "5.0", "yes" or 3000000000 yield
    // nothing.
    const qlonglong number = value.toString().trimmed().toLongLong(&ok);
    if (!ok || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(number);
}

void loadFlag(const QSettings& settings, const QString& name, bool& field, bool fallback)
{
    // Any non-zero number counts as true.
    const auto number = storedNumber(settings, name);
    // Example: a stored "2" gives true, "0" gives false, and "on" falls back.
    field = number ? *number != 0 : fallback;
}

void loadNumber(const QSettings& settings, const QString& name, int32_t& field, int32_t fallback)
{
    field = storedNumber(settings, name).value_or(fallback);
}

void loadText(const QSettings& settings, const QString& name, QString& field,
              const QString& fallback)
{
    const QVariant value = settings.value(name);
    // A stored empty string is kept as empty; only a missing key takes the fallback.
    field = value.isValid() ? value.toString() : fallback;
}

} // namespace

TOptions::TOptions(QString appPath, QString musicFolder)
    : m_appPath(std::move(appPath)), m_musicFolder(std::move(musicFolder))
{
    // With no music folder given, the folder is appPath + "/My Music", which is also the default
    // downloads path.
    if (m_musicFolder.isEmpty())
        m_musicFolder = m_appPath + QStringLiteral("/My Music");
}

void TOptions::Load(const QString& productKey)
{
    const auto settings = OpenSettingsFile(productKey);
    // m_loaded records whether the file opened. Save writes only when it did.
    m_loaded = settings != nullptr;
    const QSettings empty(QString(), QSettings::IniFormat);
    // Without a file the same loaders read from an unopened store, so each field gets its
    // fallback.
    const QSettings& store = settings ? *settings : empty;
    const QString group = kGroup + QLatin1Char('/');
    // name("MaxUploads") gives "Options/MaxUploads".
    const auto name = [&group](const char* value) { return group + QLatin1String(value); };
    loadFlag(store, name("UpdateCaches"), UpdateCaches, true);
    loadFlag(store, name("ShowLegalNotice"), ShowLegalNotice, true);
    loadFlag(store, name("UseSearchHistory"), UseSearchHistory, true);
    loadFlag(store, name("ClearCompleted"), ClearCompleted, false);
    loadFlag(store, name("AutoConnect"), AutoConnect, true);
    loadText(store, name("DownloadsPath"), DownloadsPath, m_musicFolder);
    loadText(store, name("PartialsPath"), PartialsPath, m_appPath + QStringLiteral("/Partials"));
    loadNumber(store, name("MaxDownloads"), MaxDownloads, 30);
    loadNumber(store, name("MaxKbpsDownloads"), MaxKbpsDownloads, 1024);
    loadFlag(store, name("DesktopNotifications"), DesktopNotifications, true);
    loadFlag(store, name("NowPlayingNotifications"), NowPlayingNotifications, true);
    loadFlag(store, name("ShareMusicFolder"), ShareMusicFolder, true);
    loadNumber(store, name("MaxKbpsUploads"), MaxKbpsUploads, 0);
    loadNumber(store, name("MaxUploads"), MaxUploads, 4);
    loadFlag(store, name("HideInLibrary"), HideInLibrary, false);
    loadFlag(store, name("IncludeSubfolders"), IncludeSubfolders, true);
    loadNumber(store, name("WishResendSeconds"), WishResendSeconds, 3600);
    // Example: a stored 0 becomes 1 second, and 10000000 becomes 604800, which is a week.
    WishResendSeconds = std::clamp(WishResendSeconds, 1, 7 * 24 * 3600);
    loadFlag(store, name("UseWebCaches"), UseWebCaches, true);
}

void TOptions::Save(const QString& productKey) const
{
    // Options that were never loaded from a file are not written. The product key is reported
    // instead of a file name.
    const auto settings = m_loaded ? OpenSettingsFile(productKey) : nullptr;
    if (!settings || !settings->isWritable()) {
        reportUnwritable(settings ? settings->fileName() : productKey);
        return;
    }
    settings->beginGroup(kGroup);
    // Flags are written as 1 or 0, which loadFlag reads back as non-zero for true.
    settings->setValue(QStringLiteral("UpdateCaches"), UpdateCaches ? 1 : 0);
    settings->setValue(QStringLiteral("ShowLegalNotice"), ShowLegalNotice ? 1 : 0);
    settings->setValue(QStringLiteral("UseSearchHistory"), UseSearchHistory ? 1 : 0);
    settings->setValue(QStringLiteral("ClearCompleted"), ClearCompleted ? 1 : 0);
    settings->setValue(QStringLiteral("AutoConnect"), AutoConnect ? 1 : 0);
    settings->setValue(QStringLiteral("DownloadsPath"), DownloadsPath);
    settings->setValue(QStringLiteral("PartialsPath"), PartialsPath);
    settings->setValue(QStringLiteral("MaxDownloads"), MaxDownloads);
    settings->setValue(QStringLiteral("MaxKbpsDownloads"), MaxKbpsDownloads);
    settings->setValue(QStringLiteral("DesktopNotifications"), DesktopNotifications ? 1 : 0);
    settings->setValue(QStringLiteral("NowPlayingNotifications"), NowPlayingNotifications ? 1 : 0);
    settings->setValue(QStringLiteral("ShareMusicFolder"), ShareMusicFolder ? 1 : 0);
    settings->setValue(QStringLiteral("MaxKbpsUploads"), MaxKbpsUploads);
    settings->setValue(QStringLiteral("MaxUploads"), MaxUploads);
    settings->setValue(QStringLiteral("HideInLibrary"), HideInLibrary ? 1 : 0);
    settings->setValue(QStringLiteral("IncludeSubfolders"), IncludeSubfolders ? 1 : 0);
    settings->setValue(QStringLiteral("WishResendSeconds"), WishResendSeconds);
    settings->setValue(QStringLiteral("UseWebCaches"), UseWebCaches ? 1 : 0);
    settings->endGroup();
    // A write failure shows only after the flush, so the status is checked after sync.
    settings->sync();
    if (settings->status() == QSettings::AccessError)
        reportUnwritable(settings->fileName());
}

void TOptions::reportUnwritable(const QString& where) const
{
    // Only the first failure is logged for each options object; later ones stay silent.
    if (m_reported)
        return;
    m_reported = true;
    qWarning("Tavrin: the settings cannot be saved to %s; changes last until the program ends",
             qPrintable(where));
}

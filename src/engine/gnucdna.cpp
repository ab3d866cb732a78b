// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/gnucdna.h"

#include "automation/enginecontract.h"
#include "engine/hostcachefile.h"
#include "settings/p2poptions.h"

namespace {

// The three host-cache files, in the order of the cache operations.
const char* const kCacheFiles[3] = {"/cache.net", "/ultracache.net", "/webcache.net"};
// These pair index by index with kCacheFiles. LoadHostCaches merges each default list into the
// cache file at the same index.
const char* const kDefaultFiles[3] = {"/defaultcache.net", "/defaultultracache.net",
                                      "/defaultwebcache.net"};

// A DispID that yields no object becomes an AutomationError. CreateEngine's catch then turns it
// into false.
std::shared_ptr<Dispatch> subObject(Dispatch& core, int32_t dispId)
{
    std::shared_ptr<Dispatch> object = core.call(dispId).toObject();
    if (!object)
        throw AutomationError(HResult::noInterface());
    return object;
}

} // namespace

std::optional<int> TGnucDNA::VersionNumber(const QString& version)
{
    // For example, "1.4.2" becomes "142" and reads as 142. An empty text, or one too long for an
    // int, fails toInt and gives nothing.
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    for (QChar c : std::as_const(digits))
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    bool ok = false;
    const int number = digits.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

bool TGnucDNA::CreateEngine(const EngineFactory& factory, int minimumVersion)
{
    try {
        // An empty factory is treated like an engine that cannot be had.
        Core = factory ? factory() : nullptr;
        if (!Core)
            return false;
        const auto version = VersionNumber(Core->call(CoreMember::Version).toString());
        if (!version || *version < minimumVersion)
            return false;
        // The fetches stop at the first one that throws. The ones before it stay set, and the rest
        // stay null, so ready() reports false.
        Prefs = subObject(*Core, CoreMember::PrefsObject);
        Network = subObject(*Core, CoreMember::NetworkObject);
        Cache = subObject(*Core, CoreMember::CacheObject);
        Core7 = subObject(*Core, CoreMember::Held7);
        Search = subObject(*Core, CoreMember::SearchObject);
        Download = subObject(*Core, CoreMember::DownloadObject);
        Core12 = subObject(*Core, CoreMember::Held12);
        Core21 = subObject(*Core, CoreMember::Held21);
        Core23 = subObject(*Core, CoreMember::Held23);
        return true;
    } catch (const AutomationError&) {
        return false;
    }
}

bool TGnucDNA::ready() const
{
    // Core itself is not checked; exists() covers it.
    for (const auto* reference : {&Prefs, &Network, &Cache, &Core7, &Search, &Download, &Core12,
                                  &Core21, &Core23})
        if (!*reference)
            return false;
    return true;
}

void TGnucDNA::ReleaseEngine()
{
    // Core is reset last, after every sub-object fetched from it.
    for (auto* reference : {&Prefs, &Network, &Cache, &Core7, &Search, &Download, &Core12,
                            &Core21, &Core23, &Core})
        reference->reset();
}

void TGnucDNA::PushPreferences(const TP2POptions& options)
{
    Prefs->put(PrefsMember::DownloadsPath, options.DownloadsPath);
    Prefs->put(PrefsMember::PartialsPath, options.PartialsPath);
    Prefs->put(PrefsMember::MaxDownloads, options.MaxDownloads);
    // The download rate limit is handed over as a float; the upload limit below is passed as it
    // is.
    Prefs->put(PrefsMember::MaxKbpsDownloads, float(options.MaxKbpsDownloads));
    // Sharing, beyond the original preferences: the limits first, so that the folder is
    // served within them from its first upload; a host that shares listens once connected.
    Prefs->put(PrefsMember::MaxKbpsUploads, options.MaxKbpsUploads);
    Prefs->put(PrefsMember::MaxUploads, options.MaxUploads);
    Prefs->put(PrefsMember::ListenWhenConnected, options.ShareMusicFolder);
    Prefs->put(PrefsMember::ShareSubfolders, options.IncludeSubfolders);
    // When sharing, the shared folder is the downloads folder itself; an empty path shares no
    // folder.
    Prefs->put(PrefsMember::SharedFolder, options.ShareMusicFolder ? options.DownloadsPath : QString());
    Prefs->put(PrefsMember::Bootstrap, options.UseWebCaches);
}

void TGnucDNA::LoadHostCaches(const QString& dataFolder)
{
    // Each default list is merged into its cache file first, so the engine's Load calls below read
    // the merged files.
    for (int i = 0; i < 3; ++i)
        MergeHostCacheFile(dataFolder + QLatin1String(kCacheFiles[i]),
                           dataFolder + QLatin1String(kDefaultFiles[i]));
    for (int i = 0; i < 3; ++i)
        Cache->call(CacheMember::Load[i], {dataFolder + QLatin1String(kCacheFiles[i])});
}

void TGnucDNA::SaveHostCaches(const QString& dataFolder)
{
    // These are the same files LoadHostCaches loads, so a saved cache is read back at the next
    // load.
    for (int i = 0; i < 3; ++i)
        Cache->call(CacheMember::Save[i], {dataFolder + QLatin1String(kCacheFiles[i])});
}

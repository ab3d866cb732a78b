// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "automation/dispatch.h"
#include "automation/enginecontract.h"
#include "engine/engineloader.h"
#include "engine/enginereads.h"

#include <QString>
#include <memory>
#include <optional>

class TP2POptions;

// The client's references to the engine's objects, the lifecycle steps that only touch the
// engine (creating and version-checking it, handing over preferences and host caches,
// releasing it), and the typed reads of what the engine knows.
class TGnucDNA final {
public:
    std::shared_ptr<Dispatch> Core;
    std::shared_ptr<Dispatch> Prefs;
    std::shared_ptr<Dispatch> Network;
    std::shared_ptr<Dispatch> Cache;
    std::shared_ptr<Dispatch> Core7;
    std::shared_ptr<Dispatch> Search;
    std::shared_ptr<Dispatch> Download;
    std::shared_ptr<Dispatch> Core12;
    std::shared_ptr<Dispatch> Core21;
    std::shared_ptr<Dispatch> Core23;

    // The engine exists once Core does; it is ready once every sub-object was fetched (a start
    // that failed half-way leaves some of them missing).
    bool exists() const { return Core != nullptr; }
    bool ready() const;

    // Creates Core and, when its version is at least minimumVersion, fetches the sub-objects.
    // False when the engine is missing, refuses, or is too old; references already obtained
    // stay.
    bool CreateEngine(const EngineFactory& factory, int minimumVersion);
    void ReleaseEngine();

    // The download folders and limits, then sharing: the music folder (or none), the upload
    // limits, and listening once connected while sharing; then whether web caches are asked.
    void PushPreferences(const TP2POptions& options);
    // dataFolder holds the host-cache files and their default lists.
    void LoadHostCaches(const QString& dataFolder);
    void SaveHostCaches(const QString& dataFolder);

    // A version text without its dots, read as a decimal number; nothing when that is not a
    // number.
    static std::optional<int> VersionNumber(const QString& version);

    // Typed reads. Each asks the engine for its values in the order of its struct's fields; a
    // failed call throws AutomationError.
    bool ReadConnected() const;
    int32_t ReadConnectedNodes() const;
    ReachabilityInfo ReadReachability() const;
    NetworkStatusInfo ReadNetworkStatus() const;
    SearchResultInfo ReadResult(int32_t searchId, int32_t resultId) const;
    ResultHostsInfo ReadResultHosts(int32_t searchId, int32_t resultId) const;
    QList<int32_t> ReadDownloadIds() const;
    DownloadState ReadDownloadState(int32_t downloadId) const;
    DownloadFileInfo ReadDownloadFile(int32_t downloadId) const;
    // The folder under the downloads folder the file lands in, "" for the downloads folder itself.
    QString ReadDownloadFolder(int32_t downloadId) const;
    int32_t ReadDownloadSize(int32_t downloadId) const;
    DownloadInfo ReadDownload(int32_t downloadId) const;
    DownloadProgressInfo ReadDownloadProgress(int32_t downloadId) const;
    // The playable path of the incomplete file.
    QString ReadPartialPath(int32_t downloadId) const;
    // "urn:sha1:...", or "" when unknown.
    QString ReadDownloadSha1Urn(int32_t downloadId) const;
    DownloadQueueInfo ReadDownloadQueue(int32_t downloadId) const;
};

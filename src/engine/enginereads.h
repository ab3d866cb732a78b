// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "automation/enginecontract.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// What the client reads of the engine in one go, each filled by one typed read of TGnucDNA.

// A search result as the results list shows it.
struct SearchResultInfo {
    QString fileName;
    int32_t fileSize = 0;
    int32_t hosts = 0;
    QString sha1Urn;     // "urn:sha1:<base32>", or "" when no hit named it
    QStringList sources; // the hosts offering it
    int32_t bitRate = 0; // kbit/s, 0 when unknown
    int32_t seconds = 0; // the song's length, 0 when unknown
    QString album;       // "" when unknown, as are year and genre
    int32_t track = 0;   // the track number, 0 when unknown
    QString year;
    QString genre;
    int32_t trackTotal = 0; // the album's track count, 0 when unknown
    QString artist;         // as the hits' metadata told them, "" when unknown
    QString title;
};

// What changes of a result as more hosts offer it.
struct ResultHostsInfo {
    int32_t hosts = 0;
    QStringList sources;
};

// A download's file: its name without a folder, and its size in bytes.
struct DownloadFileInfo {
    QString fileName;
    int32_t size = 0;
};

// A download as the Downloads view lists it.
struct DownloadInfo {
    QString fileName;
    int32_t size = 0;
    int32_t received = 0;
};

// A download's progress while it runs.
struct DownloadProgressInfo {
    int32_t received = 0;
    int32_t secondsLeft = 0;
    int32_t rate = 0; // bytes a second
    int32_t hostsKnown = 0;
    int32_t hostsActive = 0;
};

// Where a download waits in a source's queue, as far as the source said: its place (0 when not
// said), the source ("" when none holds it) and the seconds until it is asked again (-1: not known).
struct DownloadQueueInfo {
    int32_t position = 0;
    QString host;
    int32_t secondsToNextTry = -1;
};

// Whether hosts outside can connect to us, the address they see us at ("" while unknown), and
// the push proxies that take pushes for us.
struct ReachabilityInfo {
    bool firewalled = false;
    QString address;
    QStringList pushProxies;
};

// Why the network is not reached yet, and the seconds until the host caches are asked again (-1
// when no round is ahead).
struct NetworkStatusInfo {
    NetworkStatus status = NetworkStatus::NotConnecting;
    int32_t secondsToNextRound = -1;
};

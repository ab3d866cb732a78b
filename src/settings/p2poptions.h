// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// The peer-to-peer settings: connecting, downloading and sharing.
class TP2POptions {
public:
    bool AutoConnect = false;
    QString DownloadsPath;
    QString PartialsPath;
    int32_t MaxDownloads = 0;
    int32_t MaxKbpsDownloads = 0;
    // Besides the original values: whether the music folder (DownloadsPath) is shared, the
    // upload bandwidth in KB/s (0: no limit) and how many uploads run at once.
    bool ShareMusicFolder = false;
    int32_t MaxKbpsUploads = 0;
    int32_t MaxUploads = 0;
    // The library reads, and sharing shares, the folders beneath the music folder too, not
    // only its own files.
    bool IncludeSubfolders = false;
    // An empty host cache is refilled from web caches; off, only the hosts the user adds or the
    // network tells of are tried.
    bool UseWebCaches = false;
};

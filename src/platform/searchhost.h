// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/viewhost.h"

#include <cstdint>

// What the main window offers the Search view: one engine operation per call, the combined
// download start, and the legal notice.
class SearchHost : public virtual ViewHost {
public:
    virtual int32_t SearchStart(const QString& query) = 0; // Search#1
    virtual void SearchEnd(int32_t searchId) = 0;          // Search#2
    virtual void SearchStop(int32_t searchId) = 0;         // Search#7
    virtual void SearchContinue(int32_t searchId) = 0;     // Search#36
    // Lists the shared files of the host at "ip:port" as a search of its own.
    virtual int32_t SearchBrowse(const QString& address) = 0; // Search#104
    // Starts the download of a result and lists it in the Downloads view.
    virtual void StartDownload(int32_t searchId, int32_t resultId) = 0;
    // The same into a folder under the downloads folder ("Artist/Album"); the DownloadID.
    virtual int32_t StartDownloadInto(int32_t searchId, int32_t resultId, const QString& folder) = 0;
    virtual void ShowLegalNoticeDialog() = 0;
    // Whether the node sends searches again by itself (the wishlist has active wishes): the
    // handshakes of connections made from now on say so.
    virtual void SetRequeries(bool requeries) = 0;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "automation/dispatch.h"
#include "automation/enginecontract.h"
#include "engine/engineloader.h"
#include "engine/gnucdnaidownloadevent.h"
#include "engine/gnucdnaisearchevent.h"
#include "support/testfolder.h"

#include <QByteArray>
#include <QList>
#include <memory>

class LocalNetwork;

// The engine as the program uses it, in this process, downloading into folders of its own,
// connected to one node of a local network.
struct DownloadingClient {
    DownloadingClient(const LocalNetwork& network, int node);
    ~DownloadingClient();
    // Downloads a result and waits until it is complete; returns its transfer's id.
    int32_t fetch(int32_t searchId, int32_t result);
    // Searches until a result comes, downloads it and returns the bytes that arrived (none when
    // nothing was found or the download did not complete).
    QByteArray fetchFirst(const QString& text);

    TestFolder partials;
    TestFolder music;
    std::shared_ptr<Dispatch> core = LibraryEngineFactory(QStringLiteral(TAVRIN_ENGINE_LIBRARY))();
    std::shared_ptr<Dispatch> prefs = core->call(CoreMember::PrefsObject).toObject();
    std::shared_ptr<Dispatch> search = core->call(CoreMember::SearchObject).toObject();
    std::shared_ptr<Dispatch> download = core->call(CoreMember::DownloadObject).toObject();
    TGnucDNAISearchEvent searchSink{QStringLiteral("dnaSearchEvent"), nullptr};
    TGnucDNAIDownloadEvent downloadSink{QStringLiteral("dnaDownloadEvent"), nullptr};
    int32_t found = -1;
    QList<int32_t> results;
    int updates = 0;
};

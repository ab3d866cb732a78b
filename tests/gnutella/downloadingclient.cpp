// SPDX-License-Identifier: GPL-3.0-or-later
#include "downloadingclient.h"

#include "support/localnetwork.h"
#include "support/waituntil.h"

#include <QFile>

DownloadingClient::DownloadingClient(const LocalNetwork& network, int node)
{
    prefs->put(PrefsMember::Bootstrap, false);
    prefs->put(PrefsMember::DownloadsPath, music.path());
    prefs->put(PrefsMember::PartialsPath, partials.path());
    searchSink.OnResult = [this](auto*, int32_t, int32_t result) {
        found = result;
        results << result;
    };
    downloadSink.OnUpdate = [this](auto*, int32_t) { ++updates; };
    searchSink.ConnectSink(search);
    downloadSink.ConnectSink(download);
    core->call(CoreMember::ConnectTo, {network.address(node)});
    waitUntil([&] {
        return core->call(CoreMember::NetworkObject)
                   .toObject()
                   ->call(NetworkMember::ConnectedNodes)
                   .toInt() == 1;
    });
}

DownloadingClient::~DownloadingClient()
{
    searchSink.DisconnectSink();
    downloadSink.DisconnectSink();
}

int32_t DownloadingClient::fetch(int32_t searchId, int32_t result)
{
    const int32_t transfer = search->call(SearchMember::Download, {searchId, result}).toInt();
    waitUntil(
        [&] {
            return download->call(DownloadMember::State, {transfer}).toInt() ==
                   int32_t(DownloadState::Complete);
        },
        20000);
    return transfer;
}

QByteArray DownloadingClient::fetchFirst(const QString& text)
{
    int32_t id = -1;
    for (int attempt = 0; attempt < 10 && found < 0; ++attempt) {
        id = search->call(SearchMember::Start, {text}).toInt();
        waitUntil([&] { return found >= 0; }, 1000);
    }
    if (found < 0)
        return {};
    const int32_t transfer = fetch(id, found);
    if (download->call(DownloadMember::State, {transfer}).toInt() != int32_t(DownloadState::Complete))
        return {};
    QFile file(music.file(download->call(DownloadMember::FileName, {transfer}).toString()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

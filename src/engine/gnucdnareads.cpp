// SPDX-License-Identifier: GPL-3.0-or-later
// The typed reads of TGnucDNA: each engine value by its member's name, converted once.

#include "engine/gnucdna.h"

namespace {

// A list the engine gives one item a line.
QStringList lines(const Variant& text)
{
    // The split uses LF only and drops empty pieces, so "a\n\nb\n" gives two items and an empty
    // value gives an empty list. A CR before an LF stays at the end of its item.
    return text.toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

bool TGnucDNA::ReadConnected() const
{
    // Every read here is one call on an engine object, and the reply is converted once by the
    // Variant's own toBool, toInt or toString.
    return Core->call(CoreMember::Connected).toBool();
}

int32_t TGnucDNA::ReadConnectedNodes() const
{
    return Network->call(NetworkMember::ConnectedNodes).toInt();
}

ReachabilityInfo TGnucDNA::ReadReachability() const
{
    // Braced initialisers run in order: the engine is asked field by field.
    return {Network->call(NetworkMember::Firewalled).toBool(),
            Network->call(NetworkMember::ExternalAddress).toString(),
            lines(Network->call(NetworkMember::PushProxies))};
}

NetworkStatusInfo TGnucDNA::ReadNetworkStatus() const
{
    // The status integer is cast straight to NetworkStatus; the second field is the seconds until
    // the engine's next round.
    return {NetworkStatus(Network->call(NetworkMember::Status).toInt()),
            Network->call(NetworkMember::SecondsToNextRound).toInt()};
}

// Each field is a separate call with the same (searchId, resultId) pair, which makes fourteen
// calls per result. The braced list runs them in SearchResultInfo's field order, from FileName to
// Title.
SearchResultInfo TGnucDNA::ReadResult(int32_t searchId, int32_t resultId) const
{
    // read returns the raw Variant, so each field below chooses its own conversion.
    const auto read = [&](int32_t member) { return Search->call(member, {searchId, resultId}); };
    // HostList goes through lines, which turns the engine's newline-separated text into one entry
    // per host.
    return {read(SearchMember::FileName).toString(), read(SearchMember::FileSize).toInt(),
            read(SearchMember::Hosts).toInt(),       read(SearchMember::Sha1Urn).toString(),
            lines(read(SearchMember::HostList)),     read(SearchMember::BitRate).toInt(),
            read(SearchMember::Seconds).toInt(),     read(SearchMember::Album).toString(),
            read(SearchMember::Track).toInt(),       read(SearchMember::Year).toString(),
            read(SearchMember::Genre).toString(),    read(SearchMember::TrackTotal).toInt(),
            read(SearchMember::Artist).toString(),   read(SearchMember::Title).toString()};
}

ResultHostsInfo TGnucDNA::ReadResultHosts(int32_t searchId, int32_t resultId) const
{
    // This makes only two calls, for callers that need just the host count and the host list.
    return {Search->call(SearchMember::Hosts, {searchId, resultId}).toInt(),
            lines(Search->call(SearchMember::HostList, {searchId, resultId}))};
}

QList<int32_t> TGnucDNA::ReadDownloadIds() const
{
    // The ids come back as one integer array, converted by toIntArray.
    return Download->call(DownloadMember::Ids).toIntArray();
}

DownloadState TGnucDNA::ReadDownloadState(int32_t downloadId) const
{
    // The state integer is cast directly to DownloadState.
    return DownloadState(Download->call(DownloadMember::State, {downloadId}).toInt());
}

DownloadFileInfo TGnucDNA::ReadDownloadFile(int32_t downloadId) const
{
    // The size is read through ReadDownloadSize, so this read costs two engine calls.
    return {Download->call(DownloadMember::FileName, {downloadId}).toString(), ReadDownloadSize(downloadId)};
}

QString TGnucDNA::ReadDownloadFolder(int32_t downloadId) const
{
    return Download->call(DownloadMember::Folder, {downloadId}).toString();
}

int32_t TGnucDNA::ReadDownloadSize(int32_t downloadId) const
{
    return Download->call(DownloadMember::Size, {downloadId}).toInt();
}

DownloadInfo TGnucDNA::ReadDownload(int32_t downloadId) const
{
    // This reuses ReadDownloadFile, so a full read is three calls: name, size, then received
    // bytes.
    const DownloadFileInfo file = ReadDownloadFile(downloadId);
    return {file.fileName, file.size, Download->call(DownloadMember::Received, {downloadId}).toInt()};
}

DownloadProgressInfo TGnucDNA::ReadDownloadProgress(int32_t downloadId) const
{
    // All five figures are integers, each asked with the download id as the only argument, in
    // DownloadProgressInfo's field order.
    const auto read = [&](int32_t member) { return Download->call(member, {downloadId}).toInt(); };
    return {read(DownloadMember::Received), read(DownloadMember::SecondsLeft), read(DownloadMember::Rate),
            read(DownloadMember::HostsKnown), read(DownloadMember::HostsActive)};
}

QString TGnucDNA::ReadPartialPath(int32_t downloadId) const
{
    return Download->call(DownloadMember::PartialPath, {downloadId}).toString();
}

QString TGnucDNA::ReadDownloadSha1Urn(int32_t downloadId) const
{
    return Download->call(DownloadMember::Sha1Urn, {downloadId}).toString();
}

DownloadQueueInfo TGnucDNA::ReadDownloadQueue(int32_t downloadId) const
{
    // The queue position and the seconds to the next try are integers and the host is a string, so
    // read keeps the raw Variant.
    const auto read = [&](int32_t member) { return Download->call(member, {downloadId}); };
    return {read(DownloadMember::QueuePosition).toInt(), read(DownloadMember::QueueHost).toString(),
            read(DownloadMember::SecondsToNextTry).toInt()};
}

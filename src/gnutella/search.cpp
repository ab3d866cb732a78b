// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/search.h"

#include "automation/enginecontract.h"
#include "gnutella/download.h"
#include "gnutella/net/addresspolicy.h"
#include "gnutella/protocol/messageheader.h"
#include "gnutella/protocol/vendormessage.h"
#include "gnutella/transfer/safename.h"

#include <QScopeGuard>

namespace {

bool firewalled(const gnutella::QueryHitPayload& hit)
{
    return hit.ip == 0 || hit.port == 0 || hit.needsPush;
}

QString sourceOf(const gnutella::QueryHitPayload& hit)
{
    // Firewalled hosts may give no usable address: their servent GUID tells them apart.
    if (firewalled(hit))
        return QString::fromLatin1(hit.serventGuid.toHex());
    return gnutella::HostAddress{hit.ip, hit.port}.text();
}

// Whether the host of a hit is reached by a push: it is firewalled, unless it is on our own
// network, where it is tried directly first (the push follows when that fails).
bool pushed(const gnutella::QueryHitPayload& hit)
{
    return firewalled(hit) && !gnutella::TryDirectFirst(gnutella::HostAddress{hit.ip, hit.port});
}

// How a download reaches the host of a hit.
gnutella::TransferSource offerOf(const gnutella::QueryHitPayload& hit, const gnutella::HitResult& item,
                                 bool push)
{
    gnutella::TransferSource source{gnutella::HostAddress{hit.ip, hit.port}, item.index, item.name};
    if (hit.serventGuid.size() == 16)
        source.serventGuid = hit.serventGuid;
    source.push = push;
    return source;
}

// A host's word on a song, each detail kept from the first host that gave it.
void takeAudio(const gnutella::AudioInfo& audio, EngineState::ResultRecord& result)
{
    if (result.artist.isEmpty())
        result.artist = audio.artist;
    if (result.title.isEmpty())
        result.title = audio.title;
    if (result.album.isEmpty())
        result.album = audio.album;
    if (!result.track && audio.track <= gnutella::AudioXml::MaxTrack) {
        result.track = int32_t(audio.track);
        result.trackTotal = int32_t(audio.trackTotal);
    }
    if (result.year.isEmpty())
        result.year = audio.year;
    if (result.genre.isEmpty())
        result.genre = audio.genre;
    // Beyond a day, or beyond any bit rate MP3 knows, it is not a song's.
    if (!result.bitRate && audio.bitRate <= 1411)
        result.bitRate = int32_t(audio.bitRate);
    if (!result.seconds && audio.seconds <= 24 * 3600)
        result.seconds = int32_t(audio.seconds);
}

} // namespace

Search::Search(std::shared_ptr<EngineState> state, std::shared_ptr<Download> downloads)
    : m_state(std::move(state)), m_downloads(std::move(downloads)),
      m_events(events(QUuid(QLatin1String(SearchEvent::Iid))))
{
    method(SearchMember::Start, 1, [this](const Args& a) {
        const int32_t id = m_state->newId();
        m_state->searches[id].query = a[0].toString();
        sendQuery(id);
        return Variant(id);
    });
    method(SearchMember::End, 1, [this](const Args& a) {
        const int32_t id = a[0].toInt();
        for (auto it = m_state->searchByGuid.begin(); it != m_state->searchByGuid.end();) {
            if (it.value() == id) {
                m_state->network->post([guid = it.key()](gnutella::NetworkEngine& e, gnutella::HostCache&) {
                    e.forgetQuery(guid);
                });
                it = m_state->searchByGuid.erase(it);
            } else {
                ++it;
            }
        }
        m_state->searches.erase(id);
        return Variant();
    });
    method(SearchMember::Stop, 1, [this](const Args& a) {
        search(a[0].toInt()).gathering = false;
        return Variant();
    });
    // Browse Host: a search of its own whose results are one host's shared files.
    method(SearchMember::Browse, 1, [this](const Args& a) {
        const auto host = gnutella::ParseHostAddress(a[0].toString().trimmed().toLatin1());
        if (!host || host->ip == 0 || host->port == 0)
            throw EngineFailure{QStringLiteral("Not a host address: %1").arg(a[0].toString())};
        const int32_t id = m_state->newId();
        auto& record = m_state->searches[id];
        record.query = host->text();
        record.browse = true;
        record.guid = gnutella::NewGuid();
        m_state->searchByGuid.insert(record.guid, id);
        m_state->network->post([guid = record.guid, address = *host](gnutella::NetworkEngine& e, gnutella::HostCache&) {
            e.browse(guid, address);
        });
        return Variant(id);
    });
    method(SearchMember::Continue, 1, [this](const Args& a) {
        const int32_t id = a[0].toInt();
        auto& record = search(id);
        // A browse has given all it will.
        if (record.browse)
            return Variant();
        record.gathering = true;
        record.sinceMore = 0;
        sendQuery(id);
        return Variant();
    });
    method(SearchMember::FileName, 2,
           [this](const Args& a) { return Variant(result(a[0].toInt(), a[1].toInt()).fileName); });
    method(SearchMember::FileSize, 2,
           [this](const Args& a) { return Variant(result(a[0].toInt(), a[1].toInt()).size); });
    method(SearchMember::Hosts, 2,
           [this](const Args& a) { return Variant(result(a[0].toInt(), a[1].toInt()).hosts); });
    method(SearchMember::Download, 2,
           [this](const Args& a) { return Variant(m_downloads->start(result(a[0].toInt(), a[1].toInt()))); });
    method(SearchMember::DownloadInto, 3, [this](const Args& a) {
        return Variant(m_downloads->start(result(a[0].toInt(), a[1].toInt()), a[2].toString()));
    });
    // What helps a user choose among results: the SHA-1, the hosts, the bit rate and length.
    method(SearchMember::Sha1Urn, 2, [this](const Args& a) {
        return Variant(QString::fromLatin1(result(a[0].toInt(), a[1].toInt()).sha1Urn));
    });
    method(SearchMember::HostList, 2, [this](const Args& a) {
        QStringList hosts = result(a[0].toInt(), a[1].toInt()).sources.values();
        hosts.sort();
        return Variant(hosts.join(QLatin1Char('\n')));
    });
    method(SearchMember::BitRate, 2,
           [this](const Args& a) { return Variant(result(a[0].toInt(), a[1].toInt()).bitRate); });
    method(SearchMember::Seconds, 2,
           [this](const Args& a) { return Variant(result(a[0].toInt(), a[1].toInt()).seconds); });
    method(SearchMember::Artist, 2,
           [this](const Args& a) { return Variant(result(a[0].toInt(), a[1].toInt()).artist); });
    method(SearchMember::Title, 2,
           [this](const Args& a) { return Variant(result(a[0].toInt(), a[1].toInt()).title); });
    method(SearchMember::Album, 2,
           [this](const Args& a) { return Variant(result(a[0].toInt(), a[1].toInt()).album); });
    method(SearchMember::Track, 2,
           [this](const Args& a) { return Variant(result(a[0].toInt(), a[1].toInt()).track); });
    method(SearchMember::TrackTotal, 2,
           [this](const Args& a) { return Variant(result(a[0].toInt(), a[1].toInt()).trackTotal); });
    method(SearchMember::Year, 2,
           [this](const Args& a) { return Variant(result(a[0].toInt(), a[1].toInt()).year); });
    method(SearchMember::Genre, 2,
           [this](const Args& a) { return Variant(result(a[0].toInt(), a[1].toInt()).genre); });
}

void Search::init()
{
    const std::weak_ptr<Search> self = weak_from_this();
    QObject::connect(m_state->network->engine(), &gnutella::NetworkEngine::hitReceived, m_state.get(),
                     [self](const QByteArray& guid, const gnutella::QueryHitPayload& hit) {
                         if (const auto alive = self.lock())
                             alive->hitArrived(guid, hit);
                     });
}

void Search::sendQuery(int32_t searchId)
{
    auto& record = search(searchId);
    // The GUID is made here, so hits can be matched before the query has even left.
    record.guid = gnutella::NewGuid();
    m_state->network->post([guid = record.guid, text = record.query](gnutella::NetworkEngine& e,
                                                                     gnutella::HostCache&) {
        e.query(text, {}, guid);
    });
    m_state->searchByGuid.insert(record.guid, searchId);
}

void Search::raise(int32_t dispId, std::initializer_list<Variant> args)
{
    const std::weak_ptr<Search> self = weak_from_this();
    const std::vector<Variant> values(args);
    m_state->post([self, dispId, values] {
        if (const auto alive = self.lock())
            alive->m_events.fire(dispId, DispParams::positional(values));
    });
}

void Search::hitArrived(const QByteArray& guid, const gnutella::QueryHitPayload& hit)
{
    const bool push = pushed(hit);
    // Every hit that names a file by its SHA-1 is a source for a download of that file.
    if (!firewalled(hit) || hit.serventGuid.size() == 16)
        for (const gnutella::HitResult& item : hit.results)
            if (!item.sha1Urn.isEmpty())
                m_state->network->post([urn = item.sha1Urn, offer = offerOf(hit, item, push),
                                        size = int64_t(item.size)](gnutella::DownloadManager& m) {
                    m.addSources(urn, {offer}, size);
                });
    const auto owner = m_state->searchByGuid.constFind(guid);
    if (owner == m_state->searchByGuid.constEnd())
        return;
    const int32_t searchId = *owner;
    const auto found = m_state->searches.find(searchId);
    if (found == m_state->searches.end())
        return;
    EngineState::SearchRecord& record = found->second;
    // The ultrapeer querying for us may ask how many results are kept: none more are wanted
    // once the search pauses or has been sent again under a new GUID.
    const auto reportKept = qScopeGuard([&] {
        const int kept = record.gathering && record.guid == guid ? int(record.results.size())
                                                                 : gnutella::VendorMessage::StopQuery;
        m_state->network->post([guid, kept](gnutella::NetworkEngine& e, gnutella::HostCache&) {
            e.setResultsKept(guid, kept);
        });
    });
    if (!record.gathering)
        return;
    const QString source = sourceOf(hit);
    for (const gnutella::HitResult& item : hit.results) {
        // Names come from peers: shown as text only, with nothing invisible that changes how it reads.
        const QString name = gnutella::PlainName(item.name);
        if (name.isEmpty())
            continue;
        const QString key = item.sha1Urn.isEmpty()
                                ? name.toLower() + QLatin1Char('|') + QString::number(item.size)
                                : QString::fromLatin1(item.sha1Urn).toUpper();
        const auto known = record.byKey.constFind(key);
        if (known != record.byKey.constEnd()) {
            EngineState::ResultRecord& result = record.results[*known];
            if (result.tigerRoot.isEmpty())
                result.tigerRoot = item.tigerRoot;
            takeAudio(item.audio, result);
            if (!result.sources.contains(source)) {
                result.sources.insert(source);
                result.offers.push_back(offerOf(hit, item, push));
                result.hosts = int32_t(result.sources.size());
                raise(SearchEvent::OnUpdate, {searchId, *known});
            }
            continue;
        }
        if (int(record.results.size()) >= MaxResults)
            continue;
        const int32_t resultId = m_state->newId();
        EngineState::ResultRecord& result = record.results[resultId];
        result.fileName = name;
        result.size = int32_t(std::min<uint32_t>(item.size, INT32_MAX));
        result.sha1Urn = item.sha1Urn;
        result.tigerRoot = item.tigerRoot;
        takeAudio(item.audio, result);
        result.sources.insert(source);
        result.offers.push_back(offerOf(hit, item, push));
        result.hosts = 1;
        record.byKey.insert(key, resultId);
        raise(SearchEvent::OnResult, {searchId, resultId});
        if (++record.sinceMore >= PauseAfterResults && !record.browse) {
            record.gathering = false;
            raise(SearchEvent::OnPaused, {searchId});
            return;
        }
    }
}

EngineState::SearchRecord& Search::search(int32_t searchId)
{
    const auto found = m_state->searches.find(searchId);
    if (found == m_state->searches.end())
        throw EngineFailure{QStringLiteral("No search %1").arg(searchId)};
    return found->second;
}

const EngineState::ResultRecord& Search::result(int32_t searchId, int32_t resultId)
{
    const auto& results = search(searchId).results;
    const auto found = results.find(resultId);
    if (found == results.end())
        throw EngineFailure{QStringLiteral("No result %1 in search %2").arg(resultId).arg(searchId)};
    return found->second;
}

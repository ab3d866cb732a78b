// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/wishlist.h"

#include "common/textcompare.h"
#include "platform/searchhost.h"
#include "search/albumdownloads.h"
#include "search/albumhitreader.h"
#include "search/wishlistfile.h"
#include "search/wishlistmodel.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Finds of one wish that are the same song, of whatever host or encoding: the best one wins.
QString songKey(const WishFind& find)
{
    return LowerAscii(find.artist) + QLatin1Char('|') + LowerAscii(find.title);
}

bool sameWish(const Wish& a, const Wish& b)
{
    return a.mode == b.mode && LowerAscii(a.text) == LowerAscii(b.text) &&
           LowerAscii(a.second) == LowerAscii(b.second);
}

} // namespace

Wishlist::Wishlist(SearchHost& host, QObject* parent)
    : QObject(parent), m_host(host), m_model(new WishlistModel(this)),
      m_scheduler(std::make_unique<WishScheduler>(WishScheduler::DefaultIntervalSeconds * 1000))
{
    tmrResend.setSingleShot(true);
    connect(&tmrResend, &QTimer::timeout, this, &Wishlist::tmrResendTimer);
    tmrSettle.setSingleShot(true);
    tmrSettle.setInterval(SettleMilliseconds);
    connect(&tmrSettle, &QTimer::timeout, this, &Wishlist::tmrSettleTimer);
    tmrLibrary.setSingleShot(true);
    tmrLibrary.setInterval(LibraryPauseMilliseconds);
    connect(&tmrLibrary, &QTimer::timeout, this, &Wishlist::checkLibrary);
    connect(m_model, &WishlistModel::edited, this, [this] {
        save();
        // An edited wish may now fit the library, or have other finds.
        checkLibrary();
    });
}

Wishlist::~Wishlist() = default;

void Wishlist::load(const QString& dataFolder, qint64 intervalMilliseconds)
{
    m_scheduler = std::make_unique<WishScheduler>(intervalMilliseconds);
    m_file = std::make_unique<WishlistFile>(dataFolder);
    std::vector<Wish> wishes = m_file->load();
    for (Wish& wish : wishes)
        wish.serial = m_nextSerial++;
    m_model->setRows(std::move(wishes));
    m_candidates.clear();
    tellRequeries();
}

void Wishlist::save()
{
    if (m_file && !m_file->save(m_model->rows()))
        qWarning("Tavrin: the wishlist could not be saved in the Data folder");
}

int Wishlist::add(Wish wish)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (!sameWish(m_model->at(row), wish))
            continue;
        Wish again = m_model->at(row);
        again.state = Wish::State::Active;
        changed(row, std::move(again));
        arm();
        return row;
    }
    wish.serial = m_nextSerial++;
    wish.searchId = -1;
    m_model->append(std::move(wish));
    save();
    tellRequeries();
    arm();
    return m_model->rowCount() - 1;
}

void Wishlist::changed(int row, Wish wish)
{
    m_model->replace(row, std::move(wish));
    save();
    tellRequeries();
}

void Wishlist::setPaused(int row, bool paused)
{
    Wish wish = m_model->at(row);
    wish.state = paused ? Wish::State::Paused : Wish::State::Active;
    if (paused)
        endSearch(wish);
    changed(row, std::move(wish));
    arm();
}

void Wishlist::remove(int row)
{
    Wish wish = m_model->at(row);
    endSearch(wish);
    std::erase_if(m_candidates, [&wish](const Candidate& c) { return c.serial == wish.serial; });
    m_model->removeRowAt(row);
    save();
    tellRequeries();
}

bool Wishlist::requeries() const
{
    return std::any_of(m_model->rows().begin(), m_model->rows().end(),
                       [](const Wish& wish) { return wish.state == Wish::State::Active; });
}

void Wishlist::tellRequeries()
{
    const bool now = requeries();
    if (now == m_requeries)
        return;
    m_requeries = now;
    emit requeriesChanged(now);
}

void Wishlist::setConnected(bool connected)
{
    m_connected = connected;
    if (connected)
        arm();
    else
        tmrResend.stop();
}

void Wishlist::arm()
{
    if (!m_connected)
        return;
    tmrResend.start(int(std::min<qint64>(
        m_scheduler->wait(m_model->rows(), QDateTime::currentDateTimeUtc(), m_lastSend), INT32_MAX)));
}

void Wishlist::tmrResendTimer()
{
    if (!m_connected)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A wish the library now holds ends instead of going out.
    checkLibrary();
    const int row = m_scheduler->due(m_model->rows(), now);
    if (row >= 0)
        send(row);
    arm();
}

void Wishlist::send(int row)
{
    Wish wish = m_model->at(row);
    endSearch(wish);
    wish.searchId = m_host.SearchStart(wish.query());
    wish.lastRun = QDateTime::currentDateTimeUtc();
    m_lastSend = wish.lastRun;
    const int serial = wish.serial;
    const QString query = wish.query();
    changed(row, std::move(wish));
    emit searchSent(serial, query);
}

void Wishlist::endSearch(Wish& wish)
{
    if (wish.searchId < 0)
        return;
    // Finds still gathered from the search could no longer be downloaded.
    const int32_t ended = wish.searchId;
    std::erase_if(m_candidates, [ended](const Candidate& c) { return c.find.searchId == ended; });
    m_host.SearchEnd(ended);
    wish.searchId = -1;
}

void Wishlist::endSearches()
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        Wish wish = m_model->at(row);
        if (wish.searchId < 0)
            continue;
        endSearch(wish);
        m_model->replace(row, std::move(wish));
    }
}

bool Wishlist::owns(int32_t searchId) const
{
    return searchId >= 0 && std::any_of(m_model->rows().begin(), m_model->rows().end(),
                                        [searchId](const Wish& wish) { return wish.searchId == searchId; });
}

WishFind Wishlist::findOf(int32_t searchId, int32_t resultId, const QString& fileName, int32_t fileSize,
                          int32_t hosts, const ResultExtras& extras) const
{
    QString name = fileName;
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    const AlbumHit hit = AlbumHitReader::read(name, searchId, resultId, hosts, extras);
    WishFind find;
    find.fileName = fileName;
    find.artist = hit.artist;
    find.title = hit.title;
    find.album = hit.album;
    find.size = fileSize;
    find.hosts = hosts;
    find.bitRate = extras.bitRate;
    find.sha1Urn = extras.sha1Urn;
    find.searchId = searchId;
    find.resultId = resultId;
    return find;
}

void Wishlist::resultReceived(int32_t searchId, int32_t resultId, const QString& fileName, int32_t fileSize,
                              int32_t hosts, const ResultExtras& extras)
{
    // A flood of results costs nothing while no wish is active.
    if (!m_requeries)
        return;
    const WishFind find = findOf(searchId, resultId, fileName, fileSize, hosts, extras);
    const QString key = WishMatcher::seenKey(find);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const Wish& wish = m_model->at(row);
        if (wish.state != Wish::State::Active || !WishMatcher::fits(wish, find))
            continue;
        if (wish.mode == Wish::Album) {
            Wish learnt = wish;
            learnt.noteTrack(find.title);
            if (learnt.tracks.size() != wish.tracks.size())
                m_model->replace(row, std::move(learnt));
        }
        const bool inLibrary = m_inLibrary && m_inLibrary(find.sha1Urn, find.artist, find.title);
        if (!WishMatcher::passesFilters(wish, find) || wish.hasSeen(key) || inLibrary ||
            (m_downloading && m_downloading(fileName, fileSize)))
            continue;
        const int serial = wish.serial;
        const auto same = std::find_if(m_candidates.begin(), m_candidates.end(), [&](const Candidate& c) {
            return c.serial == serial && WishMatcher::seenKey(c.find) == key;
        });
        if (same == m_candidates.end()) {
            if (m_candidates.size() < MaxCandidates)
                m_candidates.push_back({serial, find});
        }
        else if (find.hosts > same->find.hosts)
            same->find = find;
    }
    if (!m_candidates.empty() && !tmrSettle.isActive())
        tmrSettle.start();
}

void Wishlist::tmrSettleTimer()
{
    tmrSettle.stop();
    std::vector<Candidate> candidates;
    candidates.swap(m_candidates);
    // Each wish in the order of the list, each of its songs once: the best find of the song.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        Wish wish = m_model->at(row);
        std::vector<const Candidate*> mine;
        for (const Candidate& candidate : candidates)
            if (candidate.serial == wish.serial)
                mine.push_back(&candidate);
        if (mine.empty() || wish.state != Wish::State::Active)
            continue;
        QStringList names;
        QHash<QString, const WishFind*> best;
        for (const Candidate* candidate : mine) {
            const WishFind*& chosen = best[songKey(candidate->find)];
            if (!chosen || WishMatcher::better(candidate->find, *chosen))
                chosen = &candidate->find;
        }
        for (const Candidate* candidate : mine)
            wish.noteSeen(WishMatcher::seenKey(candidate->find));
        for (const WishFind* find : std::as_const(best)) {
            if (m_inLibrary && m_inLibrary(find->sha1Urn, find->artist, find->title))
                continue;
            names << find->fileName;
            wish.found += 1;
            wish.lastFound = find->fileName;
            if (!wish.download)
                continue;
            const QString folder =
                wish.mode == Wish::Album ? AlbumDownloads::folderOf(find->artist, find->album) : QString();
            try {
                m_downloads.insert(m_host.StartDownloadInto(find->searchId, find->resultId, folder), wish.serial);
            } catch (const std::runtime_error&) {
                // The search of the find has ended meanwhile: it is announced, not downloaded.
            }
        }
        changed(row, wish);
        if (names.isEmpty())
            continue;
        names.sort();
        const QString body = names.size() == 1 ? names.front()
                                               : tr("%1 and %n more", nullptr, int(names.size() - 1)).arg(names.front());
        emit found(wish.download ? tr("Keep Searching: found and downloading") : tr("Keep Searching: found"), body);
    }
}

void Wishlist::downloadCompleted(int32_t downloadId)
{
    const auto it = m_downloads.constFind(downloadId);
    if (it == m_downloads.cend())
        return;
    const int row = m_model->rowOf(it.value());
    m_downloads.erase(it);
    if (row < 0)
        return;
    Wish wish = m_model->at(row);
    // A song's file landed in the library; an album waits for the library to hold every track.
    if (wish.mode == Wish::Album || wish.mode == Wish::Artist || wish.state == Wish::State::Done)
        return;
    endSearch(wish);
    wish.state = Wish::State::Done;
    changed(row, std::move(wish));
}

bool Wishlist::fulfilled(const Wish& wish) const
{
    if (!m_inLibrary)
        return false;
    if (wish.mode == Wish::Song)
        return m_inLibrary(QString(), wish.text, wish.second);
    if (wish.mode != Wish::Album || wish.tracks.isEmpty())
        return false;
    return std::all_of(wish.tracks.begin(), wish.tracks.end(),
                       [&](const QString& title) { return m_inLibrary(QString(), wish.text, title); });
}

void Wishlist::libraryChanged()
{
    if (!tmrLibrary.isActive())
        tmrLibrary.start();
}

void Wishlist::checkLibrary()
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        Wish wish = m_model->at(row);
        if (wish.state == Wish::State::Done || !fulfilled(wish))
            continue;
        endSearch(wish);
        wish.state = Wish::State::Done;
        changed(row, std::move(wish));
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/musiclistloader.h"

#include "common/freeelsewhere.h"
#include "library/hashedrows.h"
#include "library/listedmedia.h"
#include "library/mediafiltermodel.h"
#include "library/medialibrary.h"
#include "library/medialistmodel.h"
#include "library/musicstatus.h"
#include "library/mymediadb.h"
#include "platform/systemicons.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>

namespace {

// How often a long scan shows its count and lets the window repaint.
constexpr int kProgressMilliseconds = 50;

} // namespace

MusicListLoader::MusicListLoader(TMyMediaDB& db, MediaListModel& model, MediaFilterModel& filter,
                                 MusicStatus& status, QObject* parent)
    : QObject(parent), m_db(db), m_model(model), m_filter(filter), m_status(status)
{
    connect(&m_hasher, &LibraryHasher::Hashed, this, &MusicListLoader::ShowHashes);
    connect(&m_tracks, &TrackFiller::Filled, this, &MusicListLoader::ShowTracks);
}

void MusicListLoader::SetLibrary(const QString& fileName)
{
    m_hasher.SetLibrary(fileName);
    m_tracks.Start(fileName);
}

QStringList MusicListLoader::Scan(const QString& folder, ScanDepth depth)
{
    // Hashing and reading track numbers wait while the scan reads the folder, so as not to slow
    // it down.
    m_hasher.SetPaused(true);
    m_tracks.SetPaused(true);
    const auto resume = qScopeGuard([this] {
        m_hasher.SetPaused(false);
        m_tracks.SetPaused(false);
    });
    QElapsedTimer sinceShown;
    const QStringList folders = MediaLibrary(m_db, depth).ScanFolder(folder, [&](int filesRead) {
        if (sinceShown.isValid() && sinceShown.elapsed() < kProgressMilliseconds)
            return;
        sinceShown.start();
        m_status.ShowProgress(filesRead);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    Load(folder, depth);
    return folders;
}

void MusicListLoader::Load(const QString& folder, ScanDepth depth)
{
    // Only the music folder's files: records of a former folder stay in the table, unlisted.
    // Rows, keys and files are made as the records are read, then only the rows are put in
    // order: each key and file knows the list row it is given. Hashing waits meanwhile, as it
    // does while a scan reads the folder: the load reads on two threads and wants both cores.
    const bool paused = m_hasher.Paused();
    const bool tracksPaused = m_tracks.Paused();
    m_hasher.SetPaused(true);
    m_tracks.SetPaused(true);
    const auto resume = qScopeGuard([this, paused, tracksPaused] {
        m_hasher.SetPaused(paused);
        m_tracks.SetPaused(tracksPaused);
    });
    ListedMedia media;
    media.OrderRows(m_db.ReadFolderMedia(folder, media, depth));
    m_filter.setNextKeys(std::move(media.keys));
    // A reload of a long list replaces as many rows as it brings.
    FreeElsewhere(m_model.setRows(std::move(media.rows)));
    m_hasher.Hash(std::move(media.hashing));
    m_status.ShowCount();
}

void MusicListLoader::AddDownloadedFile(const QString& musicFolder, const QString& subfolder,
                                        const QString& fileName, int32_t fileSize)
{
    // Names come from other peers: only plain names inside the music folder are taken.
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\\\x00-\\x1f\\x7f]"));
    const auto plain = [](const QString& name) {
        return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(unsafe);
    };
    const QStringList parts = subfolder.isEmpty() ? QStringList() : subfolder.split(QLatin1Char('/'));
    if (!plain(fileName) || !std::all_of(parts.begin(), parts.end(), plain)) {
        qWarning("Tavrin: a download with an unsafe file name was not added to the library");
        return;
    }
    const QString folder = parts.isEmpty() ? musicFolder : QDir(musicFolder).filePath(subfolder);
    const MediaRecord r = MediaLibrary::ReadRecord(folder, fileName, fileSize);
    m_db.DeleteMedia(folder, fileName);
    m_db.AddMedia(r);
    m_model.append({r.fTitle, r.fArtist, r.fAlbum, r.fGenre, r.fYear, r.fQuality, r.fSeconds, r.fFileSize,
                    r.fDirectory, r.fFileName, SystemIcons::shared().IconIndexForName(r.fFileName), r.fSha1,
                    r.fTrack, r.fDisc});
    m_status.ShowCount();
    m_hasher.Add({folder, fileName, QString(), 0, 0, m_model.rowCount() - 1});
}

void MusicListLoader::ShowHashes(const std::vector<HashedFile>& files)
{
    for (const auto& [row, file] : FindHashedRows(m_model.rows(), files))
        m_model.setSha1(row, file->sha1);
}

void MusicListLoader::ShowTracks(const std::vector<FilledTrack>& tracks)
{
    for (const auto& [row, file] : FindFilledRows(m_model.rows(), tracks))
        m_model.setTrack(row, file->track, file->disc);
}

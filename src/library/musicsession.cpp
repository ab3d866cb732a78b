// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/musicsession.h"

#include "common/formatting.h"
#include "common/localnames.h"
#include "library/audioplayer.h"
#include "library/embeddedtagreader.h"
#include "library/framedia.h"

#include <QFileInfo>

namespace {

constexpr double kMicroseconds = 1e6;

} // namespace

MusicSession::MusicSession(TfraMedia& view, AudioPlayer& player, QObject* parent)
    : MediaSession(parent), m_view(view), m_player(player),
      m_tagReader(new EmbeddedTagReader(EmbeddedTagReader::DefaultCacheFolder(), this))
{
    // Opening a file, even the same one again, raises the track's number by one; the number is
    // read before lookUp builds a fresh track and written back after it, so the count carries
    // across files.
    connect(&m_view, &TfraMedia::CurrentFileChanged, this, [this] {
        const int number = m_track.number + 1;
        m_track = lookUp(m_view.CurrentFile());
        m_track.number = number;
        // Clearing the pending request first means an answer still coming for the file opened
        // before fails the check in the Read handler and is dropped.
        m_coverRequest = 0;
        // The tag is read for a picture only when a file is open and its album has no cover file
        // of its own; otherwise the cover lookUp found is kept.
        if (!m_track.path.isEmpty() && m_view.OwnCoverFile(m_track.artist, m_track.album).isEmpty())
            m_coverRequest = m_tagReader->Ask({m_track.path, QSize(), true});
        emit changed();
        // A track whose tag is being read for its cover is ready when the answer comes.
        if (m_coverRequest == 0 && !m_track.path.isEmpty())
            emit trackReady();
    });
    connect(m_tagReader, &EmbeddedTagReader::Read, this, [this](const EmbeddedTags& tags) {
        // Only the answer to the latest request counts; one asked for an earlier file arrives with
        // another request number and is ignored.
        if (tags.request != m_coverRequest)
            return;
        m_coverRequest = 0;
        // A tag with no picture leaves the track's cover as it was, but trackReady is still
        // emitted so the track waiting for this answer is announced.
        if (!tags.coverFile.isEmpty()) {
            m_track.coverFile = tags.coverFile;
            emit changed();
        }
        emit trackReady();
    });
    // Each progress tick of the player tells the session's watchers to read the position again.
    connect(&m_player, &AudioPlayer::progress, this, &MediaSession::changed);
    connect(&m_view, &TfraMedia::PlayerSettingsChanged, this, &MediaSession::changed);
}

MediaSession::Status MusicSession::status() const
{
    // No current file counts as stopped even while the player itself is not stopped.
    if (m_view.CurrentFile().isEmpty() || m_player.isStopped())
        return Status::Stopped;
    return m_player.isPaused() ? Status::Paused : Status::Playing;
}

MediaTrack MusicSession::track() const
{
    // The copy lets the player's length replace the library's without changing m_track, so the
    // library's value is back once the player reports no length.
    MediaTrack track = m_track;
    // The player's own measure is finer than the library's whole seconds.
    if (!track.path.isEmpty() && m_player.length() > 0)
        track.lengthMicroseconds = qint64(m_player.length() * kMicroseconds);
    return track;
}

MediaTrack MusicSession::lookUp(const QString& path) const
{
    MediaTrack track;
    track.path = path;
    if (path.isEmpty())
        return track;
    const QFileInfo file(path);
    std::vector<MediaRecord> found;
    try {
        // A library error leaves found empty, so the track gets its title from the file name and
        // no artist or album.
        found = m_view.database().FindMedia(file.absolutePath(), file.fileName());
    } catch (const MediaDBError&) {
        // Without the library the file is shown by its name.
    }
    if (!found.empty()) {
        const MediaRecord& record = found.front();
        track.title = record.fTitle;
        track.artist = record.fArtist;
        track.album = record.fAlbum;
        track.lengthMicroseconds = qint64(record.fSeconds) * qint64(kMicroseconds);
    }
    if (track.title.isEmpty())
        track.title = FileTitle(ShownFileName(path));
    track.coverFile = m_view.CoverFile(track.artist, track.album);
    return track;
}

qint64 MusicSession::positionMicroseconds() const
{
    // A stopped session reports position 0 whatever the player last held.
    return status() == Status::Stopped ? 0 : qint64(m_player.position() * kMicroseconds);
}

bool MusicSession::canGoNext() const
{
    return m_view.IsPlaying();
}

bool MusicSession::canGoPrevious() const
{
    return m_view.IsPlaying();
}

bool MusicSession::canSeek() const
{
    return status() != Status::Stopped && m_player.length() > 0;
}

void MusicSession::play()
{
    // Playing does nothing, paused resumes the same file, and only stopped goes on to choose what
    // to play.
    switch (status()) {
    case Status::Playing:
        return;
    case Status::Paused:
        m_player.play();
        return;
    case Status::Stopped:
        break;
    }
    // Selected rows come first; with none, the file opened last plays again; with neither, play
    // does nothing.
    if (!m_view.selectedRows().isEmpty())
        m_view.PlaySelection();
    else if (!m_view.CurrentFile().isEmpty()) {
        m_view.PlayFile(m_view.CurrentFile());
    }
}

void MusicSession::pause()
{
    if (status() == Status::Playing)
        m_player.pause();
}

void MusicSession::playPause()
{
    if (status() == Status::Playing)
        pause();
    else
        play();
}

void MusicSession::stop()
{
    m_view.Stop();
}

void MusicSession::next()
{
    m_view.SkipToNext();
}

void MusicSession::previous()
{
    m_view.SkipToPrevious();
}

void MusicSession::seekTo(qint64 microseconds)
{
    // The session's microseconds become the player's seconds, e.g. 90,000,000 gives 90.0; seeked
    // reports the requested position, not one read back from the player.
    m_player.seek(double(microseconds) / kMicroseconds);
    emit seeked(microseconds);
}

bool MusicSession::shuffle() const
{
    return m_view.PlayerSettings().shuffle;
}

MediaSession::Loop MusicSession::loop() const
{
    switch (m_view.PlayerSettings().repeat) {
    case RepeatMode::Off:
        break;
    case RepeatMode::All:
        return Loop::Playlist;
    case RepeatMode::One:
        return Loop::Track;
    }
    return Loop::None;
}

void MusicSession::setShuffle(bool on)
{
    // The whole preferences are copied and set back, so only shuffle changes and the view gets one
    // complete set.
    PlayerPreferences preferences = m_view.PlayerSettings();
    preferences.shuffle = on;
    m_view.SetPlayerSettings(preferences);
}

void MusicSession::setLoop(Loop loop)
{
    PlayerPreferences preferences = m_view.PlayerSettings();
    // Playlist and Track map to All and One; every other loop value turns repeat off.
    preferences.repeat = loop == Loop::Playlist ? RepeatMode::All
                         : loop == Loop::Track  ? RepeatMode::One
                                                : RepeatMode::Off;
    m_view.SetPlayerSettings(preferences);
}

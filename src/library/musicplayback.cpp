// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/musicplayback.h"

#include "common/formatting.h"
#include "common/localnames.h"
#include "library/audioplayer.h"
#include "library/musicstatus.h"
#include "library/playqueue.h"
#include "platform/artwork.h"
#include "platform/viewhost.h"

#include <QAbstractButton>
#include <QTimer>
#include <algorithm>

namespace {

// A file of the play list is opened, then played a second later.
constexpr int kPlayDelayMilliseconds = 1000;

} // namespace

MusicPlayback::MusicPlayback(ViewHost& host, AudioPlayer& player, MusicStatus& status, QObject* parent)
    : QObject(parent), m_host(host), m_player(player), m_status(status), m_queue(new PlayQueue(this)),
      tmrPlay(new QTimer(this))
{
    m_playStates[0] = Artwork::glyph(Artwork::Glyph::Play);
    m_playStates[1] = Artwork::glyph(Artwork::Glyph::Stop);
    tmrPlay->setObjectName(QStringLiteral("tmrPlay"));
    tmrPlay->setInterval(kPlayDelayMilliseconds);
    tmrPlay->setSingleShot(true);
    connect(tmrPlay, &QTimer::timeout, this, &MusicPlayback::StartOpenedFile);
    connect(m_queue, &PlayQueue::UpcomingChanged, this, &MusicPlayback::prepareNext);
    connect(&m_player, &AudioPlayer::progress, this, &MusicPlayback::followPlayer);
    m_player.setVolume(m_preferences.volume);
}

void MusicPlayback::Reset()
{
    m_queue->Start({});
}

void MusicPlayback::PlayList(const QStringList& paths)
{
    Playing = true;
    m_fromList = false;
    m_queue->Start(paths);
    SetPlayButton(1, tr("Stop Playing"));
    PlayNext(true);
}

void MusicPlayback::Stop()
{
    Playing = false;
    StopPlaying();
    m_host.SetCaption(QStringLiteral("Tavrin"));
}

void MusicPlayback::PlayNext(bool ended)
{
    const int row = ended ? m_queue->RowAfterEnd() : m_queue->RowAfterSkip();
    if (row < 0)
        endList();
    else
        openRow(row, false);
}

void MusicPlayback::endList()
{
    StopPlaying();
    m_queue->Finish();
    m_host.SetCaption(QStringLiteral("Tavrin"));
    Playing = false;
}

void MusicPlayback::openRow(int row, bool back)
{
    m_queue->PlayRow(row, back);
    m_fromList = true;
    openFile(m_queue->PathAt(row), m_gains.GainFor(*m_queue, row, m_preferences.replayGain));
    tmrPlay->start();
    prepareNext();
}

void MusicPlayback::openFile(const QString& path, double gainDecibels)
{
    nameInCaption(path);
    // The new track is told before the player reports it playing.
    emit CurrentFileChanged();
    m_player.open(path, gainDecibels);
}

void MusicPlayback::nameInCaption(const QString& path)
{
    m_host.SetCaption(QStringLiteral("Tavrin - ") + LocalFileTitle(ShownFileName(path)));
    m_currentFile = path;
}

void MusicPlayback::prepareNext()
{
    if (!m_fromList || m_player.isStopped())
        return;
    const int row = m_queue->RowAfterEnd();
    m_player.prepareNext(m_queue->PathAt(row), m_gains.GainFor(*m_queue, row, m_preferences.replayGain));
}

void MusicPlayback::SkipToNext()
{
    if (Playing)
        PlayNext(false);
}

void MusicPlayback::SkipToPrevious()
{
    if (Playing)
        openRow(m_queue->RowBefore(), true);
}

void MusicPlayback::PlayRow(int row)
{
    if (row < 0 || row >= m_queue->rowCount())
        return;
    if (!Playing) {
        Playing = true;
        SetPlayButton(1, tr("Stop Playing"));
    }
    openRow(row, false);
}

void MusicPlayback::StartOpenedFile()
{
    tmrPlay->stop();
    m_player.play();
}

void MusicPlayback::FileEnded()
{
    m_failedInRow = 0;
    PlayNext(true);
}

void MusicPlayback::FileAdvanced()
{
    m_failedInRow = 0;
    const int row = m_queue->RowAfterEnd();
    if (row < 0)
        return;
    m_queue->PlayRow(row);
    nameInCaption(m_queue->PathAt(row));
    emit CurrentFileChanged();
    followPlayer();
    prepareNext();
}

void MusicPlayback::FileFailed()
{
    // A file the player cannot open or play counts as played: the list goes on without it.
    m_status.ShowNotice(
        tr(" Could not play %1")
            .arg(ShownFileName(m_currentFile.mid(m_currentFile.lastIndexOf(QLatin1Char('/')) + 1))));
    // A song repeated that cannot be played is not tried for ever, nor a repeated list none of
    // whose songs can be.
    if (++m_failedInRow >= m_queue->rowCount()) {
        m_failedInRow = 0;
        endList();
    } else {
        PlayNext(m_preferences.repeat != RepeatMode::One);
    }
}

void MusicPlayback::StopPlaying()
{
    // Nothing is prepared behind a stopped file.
    m_fromList = false;
    m_player.stop();
    SetPlayButton(0, tr("Play Selected Files"));
}

void MusicPlayback::SetPlayButton(int glyph, const QString& hint)
{
    if (QAbstractButton* button = m_host.PlayButton()) {
        button->setIcon(m_playStates[glyph]);
        button->setToolTip(hint);
    }
}

void MusicPlayback::PlayFile(const QString& path)
{
    Playing = false;
    StopPlaying();
    openFile(path, m_gains.GainFor(path, m_preferences.replayGain));
}

void MusicPlayback::followPlayer()
{
    const QString playing = m_player.isStopped() ? QString() : m_currentFile;
    if (playing == m_playingFile)
        return;
    m_playingFile = playing;
    emit PlayingFileChanged(playing);
}

void MusicPlayback::SetPreferences(const PlayerPreferences& preferences)
{
    m_preferences = preferences;
    m_preferences.volume = std::clamp(m_preferences.volume, 0, 100);
    m_player.setVolume(m_preferences.volume);
    m_queue->SetShuffle(m_preferences.shuffle);
    m_queue->SetRepeat(m_preferences.repeat);
    emit PreferencesChanged();
}

void MusicPlayback::SetVolume(int percent)
{
    m_preferences.volume = std::clamp(percent, 0, 100);
    m_player.setVolume(m_preferences.volume);
}

void MusicPlayback::SetShuffle(bool on)
{
    m_preferences.shuffle = on;
    m_queue->SetShuffle(on);
    emit PreferencesChanged();
}

void MusicPlayback::SetRepeat(RepeatMode mode)
{
    m_preferences.repeat = mode;
    m_queue->SetRepeat(mode);
    emit PreferencesChanged();
}

void MusicPlayback::SetReplayGain(ReplayGainMode mode)
{
    m_preferences.replayGain = mode;
    // The song playing keeps its gain; the next one is prepared at the new one.
    prepareNext();
    emit PreferencesChanged();
}

void MusicPlayback::SetQueueShown(bool shown)
{
    m_preferences.queueShown = shown;
    emit PreferencesChanged();
}

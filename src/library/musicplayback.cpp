// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/musicplayback.h"

#include "common/formatting.h"
#include "common/localnames.h"
#include "library/audioplayer.h"
#include "library/musicstatus.h"
#include "platform/artwork.h"
#include "platform/viewhost.h"

#include <QAbstractButton>
#include <QTimer>

namespace {

// A file of the play list is opened, then played a second later.
constexpr int kPlayDelayMilliseconds = 1000;

} // namespace

MusicPlayback::MusicPlayback(ViewHost& host, AudioPlayer& player, MusicStatus& status, QObject* parent)
    : QObject(parent), m_host(host), m_player(player), m_status(status), tmrPlay(new QTimer(this))
{
    m_playStates[0] = Artwork::glyph(Artwork::Glyph::Play);
    m_playStates[1] = Artwork::glyph(Artwork::Glyph::Stop);
    tmrPlay->setObjectName(QStringLiteral("tmrPlay"));
    tmrPlay->setInterval(kPlayDelayMilliseconds);
    tmrPlay->setSingleShot(true);
    connect(tmrPlay, &QTimer::timeout, this, &MusicPlayback::StartOpenedFile);
}

void MusicPlayback::Reset()
{
    m_list.Clear();
    m_list.Rewind();
}

void MusicPlayback::PlayList(const QStringList& paths)
{
    Playing = true;
    m_list.Clear();
    for (const QString& path : paths)
        m_list.AddFile(path, -1);
    SetPlayButton(1, tr("Stop Playing"));
    m_list.Rewind();
    PlayNext();
}

void MusicPlayback::Stop()
{
    Playing = false;
    StopPlaying();
}

void MusicPlayback::PlayNext()
{
    const QString path = m_list.NextFile();
    if (path.isEmpty()) {
        StopPlaying();
        m_host.SetCaption(QStringLiteral("Tavrin"));
        Playing = false;
        return;
    }
    openFile(path);
    tmrPlay->start();
}

void MusicPlayback::openFile(const QString& path)
{
    m_host.SetCaption(QStringLiteral("Tavrin - ") + LocalFileTitle(ShownFileName(path)));
    m_currentFile = path;
    // The new track is told before the player reports it playing.
    emit CurrentFileChanged();
    m_player.open(path);
}

void MusicPlayback::SkipToNext()
{
    if (Playing)
        PlayNext();
}

void MusicPlayback::SkipToPrevious()
{
    if (!Playing)
        return;
    m_list.StepBack();
    PlayNext();
}

void MusicPlayback::StartOpenedFile()
{
    tmrPlay->stop();
    m_player.play();
}

void MusicPlayback::FileEnded()
{
    PlayNext();
}

void MusicPlayback::FileFailed()
{
    // A file the player cannot open or play counts as played: the list goes on without it.
    m_status.ShowNotice(
        tr(" Could not play %1")
            .arg(ShownFileName(m_currentFile.mid(m_currentFile.lastIndexOf(QLatin1Char('/')) + 1))));
    PlayNext();
}

void MusicPlayback::StopPlaying()
{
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
    openFile(path);
}

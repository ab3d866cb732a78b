// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/mediasession.h"

class AudioPlayer;
class EmbeddedTagReader;
class TfraMedia;

// The Music view's player and play list as a media session: what the desktop's media keys
// and media controls act on.
class MusicSession final : public MediaSession {
    Q_OBJECT
public:
    MusicSession(TfraMedia& view, AudioPlayer& player, QObject* parent);

    Status status() const override;
    MediaTrack track() const override;
    qint64 positionMicroseconds() const override;
    bool canGoNext() const override;
    bool canGoPrevious() const override;
    bool canSeek() const override;
    bool shuffle() const override;
    Loop loop() const override;

    // Resumes a paused file; when stopped, plays the selected rows as the Play command does,
    // else the file played last.
    void play() override;
    void pause() override;
    void playPause() override;
    // Stops a running play list, or else the file playing, as the player bar's Stop does.
    void stop() override;
    void next() override;
    void previous() override;
    void seekTo(qint64 microseconds) override;
    void setShuffle(bool on) override;
    void setLoop(Loop loop) override;

private:
    // What the library knows of a file; asked once per opened file, not at every position tick.
    MediaTrack lookUp(const QString& path) const;

    TfraMedia& m_view;
    AudioPlayer& m_player;
    MediaTrack m_track;
    // Finds the picture in the file's tag when its album has no cover file of its own.
    EmbeddedTagReader* m_tagReader;
    int m_coverRequest = 0;
};

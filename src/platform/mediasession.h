// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

// The track a media session is on, as the desktop's media controls show it.
struct MediaTrack {
    // Changes whenever another file starts, also when the same file starts again; 0 when no file
    // has been opened yet.
    int number = 0;
    QString path;
    QString title;
    QString artist;
    QString album;
    qint64 lengthMicroseconds = 0;
    // A picture file for the track, or empty.
    QString coverFile;
};

// What the desktop's media keys and media controls may see and do of the embedded player.
class MediaSession : public QObject {
    Q_OBJECT
public:
    enum class Status { Stopped, Playing, Paused };
    // What plays again: nothing, the track, the whole play list.
    enum class Loop { None, Track, Playlist };

    using QObject::QObject;

    virtual Status status() const = 0;
    virtual MediaTrack track() const = 0;
    virtual qint64 positionMicroseconds() const = 0;
    virtual bool canGoNext() const = 0;
    virtual bool canGoPrevious() const = 0;
    virtual bool canSeek() const = 0;
    virtual bool shuffle() const = 0;
    virtual Loop loop() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playPause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    virtual void seekTo(qint64 microseconds) = 0;
    virtual void setShuffle(bool on) = 0;
    virtual void setLoop(Loop loop) = 0;

signals:
    // Status, track, abilities, shuffle or loop may have changed (also sent for position ticks).
    void changed();
    // The position jumped to a new place by a seek.
    void seeked(qint64 microseconds);
    // Another file started and all of its track is known, its cover included: once per track.
    void trackReady();
};

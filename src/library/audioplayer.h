// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

// The embedded player: opens a file (which starts playing it), plays, stops, and tells when the
// current file has played to its end. Position and volume serve the transport bar. A file to
// follow the current one can be prepared ahead, so the two play without a gap between them.
// Each file plays at its own gain (ReplayGain), in decibels.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void open(const QString& path, double gainDecibels) = 0;
    // The file to play when the current one ends, in place of any prepared before; an empty
    // path prepares none.
    virtual void prepareNext(const QString& path, double gainDecibels) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool isPaused() const = 0;
    // No file is open: none was yet, or it was stopped or played to its end.
    virtual bool isStopped() const = 0;
    // Seconds into the current file and its length; 0 when unknown.
    virtual double position() const = 0;
    virtual double length() const = 0;
    virtual void seek(double seconds) = 0;
    virtual void setVolume(int percent) = 0;

signals:
    // The current file has played to its end (not stopped), and no file was prepared.
    void ended();
    // The current file played to its end and the prepared one plays now.
    void advanced();
    // The current file could not be opened or played.
    void failed();
    // Position, length or pause state changed.
    void progress();
};

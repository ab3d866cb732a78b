// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/audioplayer.h"

#include <QStringList>

// A player for tests where playback itself is not the point: it records what it was asked
// ("open <path>", "play", "pause", "stop"; a gain other than 0 behind the path as " at -6.20 dB"),
// keeps the playing/paused/stopped state a real player would, and ends a file, or fails on it,
// when the test says so. A file that ends goes on to the prepared one as a real player does
// ("advance <path>").
class RecorderPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    QStringList log;
    double fileLength = 0;
    double at = 0;
    int volume = -1;
    // The file prepared to follow, with its gain in the same form as the log's.
    QString prepared;

    static QString withGain(const QString& path, double gainDecibels)
    {
        return gainDecibels == 0 ? path : path + QStringLiteral(" at %1 dB").arg(gainDecibels, 0, 'f', 2);
    }
    void open(const QString& path, double gainDecibels) override
    {
        log << QStringLiteral("open ") + withGain(path, gainDecibels);
        prepared.clear();
        m_open = true;
        m_paused = false;
        at = 0;
        emit progress();
    }
    void play() override
    {
        log << QStringLiteral("play");
        m_paused = false;
        emit progress();
    }
    void pause() override
    {
        log << QStringLiteral("pause");
        m_paused = m_open;
        emit progress();
    }
    void prepareNext(const QString& path, double gainDecibels) override
    {
        prepared = path.isEmpty() ? QString() : withGain(path, gainDecibels);
    }
    void stop() override
    {
        log << QStringLiteral("stop");
        prepared.clear();
        m_open = false;
        emit progress();
    }
    bool isPaused() const override { return m_paused || !m_open; }
    bool isStopped() const override { return !m_open; }
    double position() const override { return m_open ? at : 0; }
    double length() const override { return m_open ? fileLength : 0; }
    void seek(double seconds) override
    {
        log << QStringLiteral("seek %1").arg(seconds);
        at = seconds;
        emit progress();
    }
    void setVolume(int percent) override { volume = percent; }

    void finishFile()
    {
        if (!prepared.isEmpty()) {
            log << QStringLiteral("advance ") + prepared;
            prepared.clear();
            at = 0;
            emit advanced();
            return;
        }
        m_open = false;
        emit ended();
    }
    void failFile()
    {
        m_open = false;
        emit failed();
    }

private:
    bool m_open = false;
    bool m_paused = false;
};

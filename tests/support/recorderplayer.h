// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/audioplayer.h"

#include <QStringList>

// A player for tests where playback itself is not the point: it records what it was asked
// ("open <path>", "play", "pause", "stop"), keeps the playing/paused/stopped state a real
// player would, and ends a file, or fails on it, when the test says so.
class RecorderPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    QStringList log;
    double fileLength = 0;
    double at = 0;

    void open(const QString& path) override
    {
        log << QStringLiteral("open ") + path;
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
    void stop() override
    {
        log << QStringLiteral("stop");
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
    void setVolume(int) override {}

    void finishFile()
    {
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

#pragma once

#include "library/audioplayer.h"

#include <QStringList>

// A player for tests where playback itself is not the point: it records what it was asked
// ("open <path>", "play", "stop") and ends a file when the test says so.
class RecorderPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    QStringList log;

    void open(const QString& path) override { log << QStringLiteral("open ") + path; }
    void play() override { log << QStringLiteral("play"); m_paused = false; }
    void pause() override { log << QStringLiteral("pause"); m_paused = true; }
    void stop() override { log << QStringLiteral("stop"); m_paused = true; }
    // Nothing playing counts as paused, as with the real player.
    bool isPaused() const override { return m_paused; }
    double position() const override { return 0; }
    double length() const override { return 0; }
    void seek(double) override {}
    void setVolume(int) override {}

    void finishFile() { emit ended(); }

private:
    bool m_paused = true;
};

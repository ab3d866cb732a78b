// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/audioplayer.h"

struct mpv_handle;

// The player on libmpv. audioOutput chooses the sound output ("null" plays silently, for
// tests); empty takes mpv's default. No video is shown. The prepared file is the second entry
// of mpv's play list, which mpv reads ahead and joins to the first without a gap.
class MpvPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    explicit MpvPlayer(const QString& audioOutput = {}, QObject* parent = nullptr);
    ~MpvPlayer() override;

    bool available() const { return m_mpv != nullptr; }
    // An option of mpv's own, set before any file plays (the file the "pcm" output writes to).
    void setDriverOption(const char* name, const QByteArray& value);
    void open(const QString& path, double gainDecibels) override;
    void prepareNext(const QString& path, double gainDecibels) override;
    void play() override;
    void pause() override;
    void stop() override;
    // Nothing playing counts as paused, so the transport offers to play.
    bool isPaused() const override { return m_paused || m_idle; }
    bool isStopped() const override { return m_idle; }
    double position() const override { return m_position; }
    double length() const override { return m_length; }
    void seek(double seconds) override;
    void setVolume(int percent) override;

private:
    void drainEvents();
    void command(std::initializer_list<const char*> words);
    // Adds the file to mpv's play list ("replace" or "append"); its entry's id, 0 on failure.
    int64_t load(const QString& path, const char* how, double gainDecibels);

    mpv_handle* m_mpv = nullptr;
    double m_position = 0;
    double m_length = 0;
    bool m_paused = false;
    bool m_idle = true;
    // mpv's play list entries of the file opened or advanced to, and of the prepared one.
    int64_t m_current = 0;
    int64_t m_prepared = 0;
};

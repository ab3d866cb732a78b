// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>

class AudioPlayer;
class QLabel;
class QSlider;
class QToolButton;

// The transport strip of the embedded player: play/pause, stop, position, time and volume.
class TPlayerBar final : public QWidget {
    Q_OBJECT
public:
    TPlayerBar(AudioPlayer& player, QWidget* parent);

    // What the play/pause button does: pauses what plays, plays what is paused, and with no
    // file open starts what the starter starts.
    void TogglePlayPause();
    void SetStarter(std::function<void()> start) { m_start = std::move(start); }

private:
    void refresh();

    AudioPlayer& m_player;
    QToolButton* m_playPause;
    QToolButton* m_stop;
    QSlider* m_position;
    QLabel* m_time;
    QSlider* m_volume;
    bool m_dragging = false;
    std::function<void()> m_start;
};

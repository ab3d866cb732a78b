// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>

class AudioPlayer;
class MusicPlayback;
class QAction;
class QLabel;
class QSlider;
class QToolButton;

// The transport strip of the embedded player: previous, play/pause, stop, next, position, time,
// shuffle, repeat (off, the list, one song), the queue, ReplayGain and volume.
class TPlayerBar final : public QWidget {
    Q_OBJECT
public:
    TPlayerBar(AudioPlayer& player, MusicPlayback& playback, QWidget* parent);

    // What the play/pause button does: pauses what plays, plays what is paused, and with no
    // file open starts what the starter starts.
    void TogglePlayPause();
    void SetStarter(std::function<void()> start) { m_start = std::move(start); }

private:
    QToolButton* addButton(const QString& name, const QIcon& icon, const QString& text, const QString& description);
    void buildReplayGainMenu();
    void refresh();
    // Shows the shuffle, repeat, queue, ReplayGain and volume settings as they are.
    void showPreferences();

    AudioPlayer& m_player;
    MusicPlayback& m_playback;
    QToolButton* m_previous;
    QToolButton* m_playPause;
    QToolButton* m_stop;
    QToolButton* m_next;
    QSlider* m_position;
    QLabel* m_time;
    QToolButton* m_shuffle;
    QToolButton* m_repeat;
    QToolButton* m_queue;
    QToolButton* m_replayGain;
    QAction* m_gainModes[3];
    QSlider* m_volume;
    bool m_dragging = false;
    std::function<void()> m_start;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/playerbar.h"

#include "common/formatting.h"
#include "library/audioplayer.h"
#include "library/musicplayback.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

namespace {

// The repeat button steps through the modes in this order.
RepeatMode nextRepeat(RepeatMode mode)
{
    // Steps Off to All, All to One, and One back to Off. The One case breaks out to the return
    // below the switch, so any value the switch does not name also gives Off.
    switch (mode) {
    case RepeatMode::Off:
        return RepeatMode::All;
    case RepeatMode::All:
        return RepeatMode::One;
    case RepeatMode::One:
        break;
    }
    return RepeatMode::Off;
}

} // namespace

// Builds the buttons and sliders and lays them out in one row. It then wires them to the playback
// and the player, and calls showPreferences and refresh so the strip shows the current settings
// and position before any signal arrives.
TPlayerBar::TPlayerBar(AudioPlayer& player, MusicPlayback& playback, QWidget* parent)
    : QWidget(parent), m_player(player), m_playback(playback)
{
    m_previous = addButton(QStringLiteral("btnPrevious"), style()->standardIcon(QStyle::SP_MediaSkipBackward),
                           tr("Previous"),
                           tr("Goes back to the song before"));
    // Gets no icon here, so addButton makes it text-only; refresh then gives it the play or pause
    // icon and switches it to icon-only.
    m_playPause = addButton(QStringLiteral("btnPlayPause"), {}, tr("Play / Pause"),
                            tr("Plays the selected songs, or pauses and goes on"));
    m_stop = addButton(QStringLiteral("btnStop"), style()->standardIcon(QStyle::SP_MediaStop), tr("Stop"),
                       tr("Stops the song playing"));
    m_next = addButton(QStringLiteral("btnNext"), style()->standardIcon(QStyle::SP_MediaSkipForward), tr("Next"),
                       tr("Goes on to the next song"));
    m_position = new QSlider(Qt::Horizontal, this);
    // An empty range until refresh reads the player's length.
    m_position->setRange(0, 0);
    m_position->setAccessibleName(tr("Position"));
    m_position->setAccessibleDescription(tr("Where the song playing is; moving it goes there"));
    m_time = new QLabel(QStringLiteral("00:00:00 / 00:00:00"), this);
    m_shuffle = addButton(QStringLiteral("btnShuffle"), QIcon::fromTheme(QStringLiteral("media-playlist-shuffle")),
                          tr("Shuffle"), tr("Plays the songs in a random order"));
    // The checked state also follows the preferences, because showPreferences sets it again each
    // time they change.
    m_shuffle->setCheckable(true);
    m_repeat = addButton(QStringLiteral("btnRepeat"), {}, tr("Repeat"),
                         tr("Repeats nothing, the whole list or the one song"));
    m_repeat->setCheckable(true);
    m_queue = addButton(QStringLiteral("btnQueue"), QIcon::fromTheme(QStringLiteral("view-media-playlist")),
                        tr("Queue"),
                        tr("Shows the songs still to play"));
    m_queue->setCheckable(true);
    m_replayGain = addButton(QStringLiteral("btnReplayGain"), {}, tr("ReplayGain"),
                             tr("Evens out loudness by the songs' tags: by track, by album, or off"));
    // A click opens the mode menu at once instead of needing a press and hold.
    m_replayGain->setPopupMode(QToolButton::InstantPopup);
    // Has to run after m_replayGain exists, since the menu is parented on it, and before
    // showPreferences, which checks an entry of m_gainModes.
    buildReplayGainMenu();
    auto* volumeIcon = new QLabel(this);
    volumeIcon->setPixmap(style()->standardIcon(QStyle::SP_MediaVolume).pixmap(16, 16));
    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setObjectName(QStringLiteral("sldVolume"));
    m_volume->setRange(0, 100);
    m_volume->setFixedWidth(90);
    m_volume->setToolTip(tr("Volume"));
    m_volume->setAccessibleName(tr("Volume"));
    m_volume->setAccessibleDescription(tr("How loud the music plays"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_previous, m_playPause, m_stop, m_next})
        layout->addWidget(widget);
    // Stretch 1 gives the position slider all the spare width; every other widget keeps its own
    // size.
    layout->addWidget(m_position, 1);
    layout->addWidget(m_time);
    for (QWidget* widget : std::initializer_list<QWidget*>{m_shuffle, m_repeat, m_queue, m_replayGain, volumeIcon})
        layout->addWidget(widget);
    layout->addWidget(m_volume);

    connect(m_previous, &QToolButton::clicked, &m_playback, &MusicPlayback::SkipToPrevious);
    connect(m_playPause, &QToolButton::clicked, this, &TPlayerBar::TogglePlayPause);
    connect(m_stop, &QToolButton::clicked, &m_playback, &MusicPlayback::Stop);
    connect(m_next, &QToolButton::clicked, &m_playback, &MusicPlayback::SkipToNext);
    // QToolButton::clicked carries the button's new checked state, and that is the value the
    // shuffle and queue buttons pass on.
    connect(m_shuffle, &QToolButton::clicked, &m_playback, &MusicPlayback::SetShuffle);
    connect(m_repeat, &QToolButton::clicked, this,
            [this] { m_playback.SetRepeat(nextRepeat(m_playback.Preferences().repeat)); });
    connect(m_queue, &QToolButton::clicked, &m_playback, &MusicPlayback::SetQueueShown);
    // Only user moves reach SetVolume, because showPreferences blocks this signal while it sets
    // the slider from the preferences.
    connect(m_volume, &QSlider::valueChanged, &m_playback, &MusicPlayback::SetVolume);
    // While the handle is held, refresh leaves the slider alone so progress updates do not pull it
    // back under the pointer.
    connect(m_position, &QSlider::sliderPressed, this, [this] { m_dragging = true; });
    connect(m_position, &QSlider::sliderReleased, this, [this] {
        m_dragging = false;
        // The seek happens once, on release, to the slider's value, which is in the units of the
        // player's length and position.
        m_player.seek(m_position->value());
    });
    // Both progress and a change of file redraw the button, the slider and the time.
    connect(&m_player, &AudioPlayer::progress, this, &TPlayerBar::refresh);
    connect(&m_playback, &MusicPlayback::PlayingFileChanged, this, &TPlayerBar::refresh);
    connect(&m_playback, &MusicPlayback::PreferencesChanged, this, &TPlayerBar::showPreferences);
    showPreferences();
    refresh();
}

QToolButton* TPlayerBar::addButton(const QString& name, const QIcon& icon, const QString& text,
                                   const QString& description)
{
    // Parented on the bar, so Qt deletes each button with it.
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setText(text);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setAccessibleDescription(description);
    // A button whose theme has no picture for it shows its text.
    button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    return button;
}

void TPlayerBar::buildReplayGainMenu()
{
    auto* menu = new QMenu(m_replayGain);
    // A QActionGroup is exclusive by default, so checking one mode unchecks the other two.
    auto* group = new QActionGroup(menu);
    const std::pair<ReplayGainMode, QString> modes[] = {
        {ReplayGainMode::Off, tr("Off")},
        {ReplayGainMode::Track, tr("Track")},
        {ReplayGainMode::Album, tr("Album (when an album plays in order)")}};
    for (const auto& [mode, text] : modes) {
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        group->addAction(action);
        // Each action keeps its own copy of the mode it sets.
        connect(action, &QAction::triggered, &m_playback, [this, mode = mode] { m_playback.SetReplayGain(mode); });
        // Indexed by the enumerator's value (Off 0, Track 1, Album 2), which fills exactly the
        // three slots of m_gainModes.
        m_gainModes[int(mode)] = action;
    }
    m_replayGain->setMenu(menu);
}

void TPlayerBar::TogglePlayPause()
{
    // The starter runs only when the player is stopped and a starter was set. A stopped player
    // with no starter falls through to pause() unless it reports being paused.
    if (m_player.isStopped() && m_start)
        m_start();
    else if (m_player.isPaused())
        m_player.play();
    else
        m_player.pause();
}

void TPlayerBar::showPreferences()
{
    const PlayerPreferences& preferences = m_playback.Preferences();
    m_shuffle->setChecked(preferences.shuffle);
    m_queue->setChecked(preferences.queueShown);
    // Checked for All and for One alike; the text, tooltip and icon below tell those two apart.
    m_repeat->setChecked(preferences.repeat != RepeatMode::Off);
    const QString repeat = preferences.repeat == RepeatMode::One   ? tr("Repeat One")
                           : preferences.repeat == RepeatMode::All ? tr("Repeat All")
                                                                   : tr("Repeat Off");
    m_repeat->setText(repeat);
    m_repeat->setToolTip(repeat);
    m_repeat->setAccessibleName(repeat);
    const QIcon repeatIcon = QIcon::fromTheme(preferences.repeat == RepeatMode::One
                                                  ? QStringLiteral("media-playlist-repeat-song")
                                                  : QStringLiteral("media-playlist-repeat"));
    m_repeat->setIcon(repeatIcon);
    // Text-only when the theme has no repeat icon, in the same way as addButton.
    m_repeat->setToolButtonStyle(repeatIcon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    // Relies on the stored ReplayGain mode being 0 to 2; checking this action unchecks the others
    // through the group.
    m_gainModes[int(preferences.replayGain)]->setChecked(true);
    // Blocks the volume slider's signals until the function returns, so restoring the value is not
    // sent back to SetVolume.
    const QSignalBlocker quiet(m_volume);
    m_volume->setValue(preferences.volume);
}

void TPlayerBar::refresh()
{
    // Shows play while paused and pause in every other state.
    m_playPause->setIcon(style()->standardIcon(m_player.isPaused() ? QStyle::SP_MediaPlay
                                                                   : QStyle::SP_MediaPause));
    m_playPause->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Previous and Next are enabled only while the playback reports playing.
    m_previous->setEnabled(m_playback.IsPlaying());
    m_next->setEnabled(m_playback.IsPlaying());
    // The length and position are cut to int, and the same numbers set the slider range and the
    // time text.
    const int length = int(m_player.length());
    const int position = int(m_player.position());
    // While dragging, only the time text follows the player.
    if (!m_dragging) {
        m_position->setRange(0, length);
        m_position->setValue(position);
    }
    m_time->setText(FormatDuration(position) + QStringLiteral(" / ") + FormatDuration(length));
}

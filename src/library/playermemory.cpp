// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/playermemory.h"

#include "settings/settingsfile.h"

namespace {

// The stored number when it is one within [low, high], else the fallback.
int storedNumber(const QSettings& settings, const QString& name, int low, int high, int fallback)
{
    // The value is read as text and trimmed, so " 2 " counts as 2. A missing key gives an empty
    // text whose toInt fails, so the fallback is used. For example, Repeat stored as 5 with the
    // range 0 to 2 gives the fallback.
    bool ok = false;
    const int value = settings.value(name).toString().trimmed().toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

const QString kVolume = QStringLiteral("Player/Volume");
const QString kShuffle = QStringLiteral("Player/Shuffle");
const QString kRepeat = QStringLiteral("Player/Repeat");
const QString kReplayGain = QStringLiteral("Player/ReplayGain");
const QString kQueueShown = QStringLiteral("Player/QueueShown");

} // namespace

PlayerMemory::PlayerMemory(QString productKey) : m_productKey(std::move(productKey)) {}

PlayerPreferences PlayerMemory::Load() const
{
    PlayerPreferences preferences;
    // When the settings file cannot be opened, Load returns every default and Save writes nothing.
    const auto settings = OpenSettingsFile(m_productKey);
    if (!settings)
        return preferences;
    preferences.volume = storedNumber(*settings, kVolume, 0, 100, preferences.volume);
    // Flags are stored as 0 or 1; the bool fallback converts to one of those, and any nonzero
    // result reads as true.
    preferences.shuffle = storedNumber(*settings, kShuffle, 0, 1, preferences.shuffle) != 0;
    // The ranges 0 to 2 match the three enumerators in their declared order.
    preferences.repeat = RepeatMode(storedNumber(*settings, kRepeat, 0, 2, int(preferences.repeat)));
    preferences.replayGain = ReplayGainMode(storedNumber(*settings, kReplayGain, 0, 2, int(preferences.replayGain)));
    preferences.queueShown = storedNumber(*settings, kQueueShown, 0, 1, preferences.queueShown) != 0;
    return preferences;
}

void PlayerMemory::Save(const PlayerPreferences& preferences) const
{
    const auto settings = OpenSettingsFile(m_productKey);
    if (!settings)
        return;
    settings->setValue(kVolume, preferences.volume);
    settings->setValue(kShuffle, preferences.shuffle ? 1 : 0);
    settings->setValue(kRepeat, int(preferences.repeat));
    settings->setValue(kReplayGain, int(preferences.replayGain));
    settings->setValue(kQueueShown, preferences.queueShown ? 1 : 0);
}

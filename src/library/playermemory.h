// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/playerpreferences.h"

#include <QString>

// Keeps the player's volume, shuffle, repeat, ReplayGain and queue settings in the settings
// file between runs, in its "Player" group. A value missing or out of its range keeps its default.
class PlayerMemory final {
public:
    // productKey names the settings file, as for the options.
    explicit PlayerMemory(QString productKey);

    PlayerPreferences Load() const;
    void Save(const PlayerPreferences& preferences) const;

private:
    QString m_productKey;
};

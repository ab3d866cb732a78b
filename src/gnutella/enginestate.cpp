// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/enginestate.h"

#include <QTimer>

void EngineState::post(std::function<void()> event)
{
    QTimer::singleShot(0, this, std::move(event));
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/desktopnotices.h"
#include "platform/desktopnotifier.h"
#include "platform/mprisservice.h"

#include <QDBusConnection>

class TOptions;
class TfrmMain;

// The running program on the desktop's session bus: its player as a media player that media
// keys drive, and its notifications (on the tray icon when no notification server answers).
// It must go before the options and the main window do.
class DesktopIntegration final {
public:
    DesktopIntegration(TfrmMain& window, const TOptions& options, const QDBusConnection& bus);

    MprisService& mpris() { return m_mpris; }
    DesktopNotices& notices() { return m_notices; }

private:
    MprisService m_mpris;
    DesktopNotifier m_notifier;
    DesktopNotices m_notices;
};

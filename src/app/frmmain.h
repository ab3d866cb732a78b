// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/mainview.h"
#include "engine/engineloader.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <memory>

class AudioPlayer;
class BootstrapLists;
class ColumnLayout;
class EngineControl;
class EngineEvents;
class ExitSequence;
class HelpPages;
class InstanceChannel;
class MagnetHandling;
class MainMenus;
class ConnectionStatus;
class NetworkConnection;
class QStackedWidget;
class QTableView;
class SettingsDialogs;
class StatusPanels;
class WindowNotice;
class TGnucDNA;
class TOptions;
class TSpeedButton;
class TfraDownloads;
class TfraMedia;
class TfraSearch;
class ToolButtonBar;
class TrayIcon;
class ViewFrame;
class ViewServices;
class WindowLayout;

// The one top-level window: three views on top of each other, tool buttons, menus, status bar
// and tray icon. Closing it hides it to the tray once the engine has started; only an explicit
// exit ends the program. Its handlers pass each command to the object whose job it is; the
// controls carry the object names users and tests find them by.
class TfrmMain final : public QMainWindow {
    Q_OBJECT
public:
    // options is the process's options object; the window's destruction never touches it, as
    // it is freed before the window.
    // engineFactory makes the network engine when it is started; player plays music.
    TfrmMain(QString appPath, TOptions& options, QString productKey, EngineFactory engineFactory,
             std::unique_ptr<AudioPlayer> player);
    ~TfrmMain() override;

    // Window events.
    void FormActivate();
    bool FormCloseQuery();

    // Commands.
    void mnuFileConnectClick();
    // File > Connect to Host...: the hosts named are kept in the host cache and connected to.
    void mnuFileConnectHostClick();
    void mnuFileMinimizeClick();
    void mnuFileExitClick();
    void mnuViewClick(int tag);
    void mnuExtraLegalNoticeClick();
    void mnuHelpHomeClick();
    void mnuHelpHelpClick();
    void mnuHelpAboutClick();
    void mnuPopMainShowClick();
    void mnuPopMainExitClick();
    void spdViewButtonClick(TSpeedButton* button);
    void spdToolButtonClick(TSpeedButton* button);
    // The session ends (logout, shutdown, a termination signal): the exit steps of File > Exit
    // run even before the engine has started and whether the window is shown or hidden, and
    // the disconnect is waited for only so long.
    void EndSession();

    // Timers. The engine starts 5 seconds after the window first shows; a disconnect is watched
    // each second; the session's end waits for the disconnect only so long.
    void tmrInitGnucDNATimer();
    void tmrDisconnectTimer();
    void tmrSessionEndTimer();

    // Engine events, routed to the views.
    void dnaNetworkEventChange(int32_t nodeId);
    void dnaSearchEventResult(int32_t searchId, int32_t resultId);
    void dnaSearchEventUpdate(int32_t searchId, int32_t resultId);
    void dnaSearchEventPaused(int32_t searchId);
    void dnaDownloadEventUpdate(int32_t downloadId);

    void ConnectNetwork();
    void DisconnectNetwork();
    void PushPreferences();
    void StopAllDownloads();

    // The program's arguments, at its start or handed over by a second start: each magnet link
    // among them starts a download of its file, at once or as soon as the engine runs.
    void OpenMagnetLinks(const QStringList& arguments);
    // A later start of the program brings this window to the front and hands over its
    // arguments instead of running twice.
    void TakeLaterStarts(InstanceChannel& instances);

    void MinimizeToTray();
    void RestoreFromTray();
    void ShowLegalNoticeDialog();
    // Extra > Control Panel...: the options dialog, then the options applied.
    void ShowControlPanel();
    // The start-up fetches of the bootstrap host-cache lists, and their arrival.
    void RequestWebData();
    void WebDataArrived(const QString& name, const QByteArray& body);
    bool FetchingWebData(const QString& name) const;
    // The first time the window hides to the tray, the tray says the program keeps running;
    // true when it said so now. Remembered in the settings file.
    bool ShowTrayNotice();
    bool TrayIconShown() const;
    // A desktop notice that no notification server took: through the tray icon when it shows,
    // else in the window itself.
    void ShowTrayMessage(const QString& summary, const QString& body);
    // A message in the window's notice line.
    void ShowNotice(const QString& summary, const QString& body);
    // The executable's folder, below whose prefix an installed program finds its README.
    void SetProgramFolder(const QString& folder);

    // What the window shows and where it stands.
    QString StatusText(int panel) const;
    QString StatusToolTip(int panel) const;
    // The columns of a list the window keeps between runs, or null.
    ColumnLayout* Columns(const QTableView* list) const;
    bool EngineStartPending() const { return tmrInitGnucDNA.isActive(); }
    const ExitSequence& exitSequence() const { return *m_exit; }
    bool NetworkUp() const;
    bool Disconnecting() const;
    // The engine's objects, for tests and tools that drive it beside the window.
    TGnucDNA& engine();
    TfraMedia& mediaView() const { return *fraMedia1; }
    TfraSearch& searchView() const { return *fraSearch1; }
    TfraDownloads& downloadsView() const { return *fraDownloads1; }

signals:
    // The close was granted: the program's message loop ends.
    void Closed();
    // For the desktop's notifications: a download finished, a connect began, the number of
    // connected nodes changed (disconnecting: the user asked for the drop).
    void DownloadCompleted(const QString& fileName);
    // The wishlist found something the user should hear of.
    void WishFound(const QString& summary, const QString& body);
    void ConnectingStarted();
    void NetworkNodesChanged(int nodes, bool disconnecting);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createViews(std::unique_ptr<AudioPlayer> player);
    void connectMenus();
    void connectEngineEvents();
    void SwitchView(MainView view);
    ViewFrame* viewOf(MainView view) const;

    QString m_appPath;
    TOptions& m_options;
    QString m_productKey;
    EngineControl* m_engine;
    ExitSequence* m_exit;
    NetworkConnection* m_network;
    ToolButtonBar* pnlToolButtons;
    MainMenus* m_menus;
    StatusPanels* m_panels;
    ConnectionStatus* m_connection;
    WindowNotice* m_notice;
    HelpPages* m_help;
    std::unique_ptr<ViewServices> m_services;
    QStackedWidget* m_views;
    TfraDownloads* fraDownloads1;
    TfraSearch* fraSearch1;
    TfraMedia* fraMedia1;
    EngineEvents* m_events;
    MagnetHandling* m_magnets;
    SettingsDialogs* m_settings;
    std::unique_ptr<BootstrapLists> m_bootstrap;
    std::unique_ptr<WindowLayout> m_layout;
    TrayIcon* m_tray;
    QTimer tmrInitGnucDNA;
    bool m_activated = false;
};

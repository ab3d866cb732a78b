// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/magnetlink.h"
#include "engine/engineloader.h"
#include "engine/gnucdna.h"
#include "platform/downloadshost.h"
#include "platform/searchhost.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>

class AudioPlayer;
class ColumnLayout;
class InstanceChannel;
class MagnetIntake;
class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QTableView;
class QSystemTrayIcon;
class TGnucDNAIDownloadEvent;
class TGnucDNAINetworkEvent;
class TGnucDNAISearchEvent;
class TLiveUpdate;
class TOptions;
class TSpeedButton;
class TfraDownloads;
class TfraMedia;
class TfraSearch;
class ViewFrame;

// The one top-level window: three views on top of each other, tool buttons, menus, status bar
// and tray icon. Closing it hides it to the tray once the engine has started; only an explicit
// exit ends the program.
class TfrmMain final : public QMainWindow, public SearchHost, public DownloadsHost {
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
    void mnuFileMinimizeClick();
    void mnuFileExitClick();
    void mnuViewClick(int tag);
    void mnuExtraLegalNoticeClick();
    void mnuHelpHomeClick();
    void mnuHelpHelpClick();
    void mnuHelpAboutClick();
    void mnuPopMainShowClick();
    void mnuPopMainExitClick();
    // The session ends (logout, shutdown, a termination signal): the exit steps of File > Exit
    // run even before the engine has started and whether the window is shown or hidden, and
    // the disconnect is waited for only as long as tmrSessionEnd runs.
    void EndSession();
    void tmrSessionEndTimer();
    void spdViewButtonClick(TSpeedButton* button);
    void spdToolButtonClick(TSpeedButton* button);
    void tmrInitGnucDNATimer();

    // The engine's life: started 5 seconds after the window first shows, connected and
    // disconnected on request, stopped when the window is destroyed.
    bool StartEngine();
    void StopEngine();
    void PushPreferences();
    // Has the engine read the shared music folder again, when it shares it: after the library
    // was read from the folder, so that files copied in by hand are shared without the Control
    // Panel's OK.
    void RescanShares();
    void LoadHostCaches();
    void SaveHostCaches();
    void ConnectNetwork();
    void DisconnectNetwork();
    void mnuFileConnectClick();
    void dnaNetworkEventChange(int32_t nodeId);
    // Whether hosts outside can connect to us, as the tool tip of the connection panel.
    void ShowReachability();
    void tmrDisconnectTimer();
    void LoadEngineDownloads();
    void StopAllDownloads();

    // The engine operations the views use, passed through one each, and the two that combine
    // several.
    int32_t SearchStart(const QString& query) override;
    int32_t SearchBrowse(const QString& address) override;
    void SearchEnd(int32_t searchId) override;
    void SearchStop(int32_t searchId) override;
    void SearchContinue(int32_t searchId) override;
    void StartDownload(int32_t searchId, int32_t resultId) override;
    void DownloadResume(int32_t downloadId) override;
    void DownloadPause(int32_t downloadId) override;
    void DownloadRemove(int32_t downloadId) override;
    void DownloadFindMoreHosts(int32_t downloadId) override;
    void PreviewDownload(int32_t downloadId) override;
    QString DownloadSha1Urn(int32_t downloadId) override;

    // The program's arguments, at its start or handed over by a second start: each magnet link
    // among them starts a download of its file, at once or as soon as the engine runs.
    void OpenMagnetLinks(const QStringList& arguments);
    // A later start of the program brings this window to the front and hands over its
    // arguments instead of running twice.
    void TakeLaterStarts(InstanceChannel& instances);
    // A magnet link's download starts now, or once the engine runs.
    void TakeMagnet(const MagnetLink& magnet);
    void StartMagnetDownload(const MagnetLink& magnet);

    // Engine events, routed to the views.
    void dnaSearchEventResult(int32_t searchId, int32_t resultId);
    void dnaSearchEventUpdate(int32_t searchId, int32_t resultId);
    void dnaSearchEventPaused(int32_t searchId);
    void dnaDownloadEventUpdate(int32_t downloadId);

    void SwitchView(int view);
    void ShowToolButtons(int view);
    void MinimizeToTray();
    void RestoreFromTray();
    void ShowLegalNoticeDialog() override;
    // Extra > Control Panel...: the options dialog, then the options applied.
    void ShowControlPanel();
    // The start-up fetches of the bootstrap host-cache lists, and their arrival.
    void RequestWebData();
    void WebDataArrived(const QString& name, const QByteArray& body);
    void ShowAbout();
    // The columns of a list the window keeps between runs, or null.
    ColumnLayout* Columns(const QTableView* list) const;
    // What the views may use of the window.
    QString AppPath() const override { return m_appPath; }
    void SetStatusText(int panel, const QString& text) override;
    void SetCaption(const QString& caption) override { setWindowTitle(caption); }
    QAbstractButton* PlayButton() override;
    QString StatusText(int panel) const;
    QString StatusToolTip(int panel) const;

    bool EngineStarted = false;
    bool ExitAfterDisconnect = false;
    bool NetworkUp = false;
    bool ExitRequested = false;
    bool SessionEnding = false;
    // The longest wait for the disconnect when the session ends.
    static constexpr int SessionEndWait = 3000;

    QStatusBar* sbrStatus;
    QWidget* pnlToolButtons;
    QFrame* bvlToolButtons;
    TSpeedButton* spdViewMedia;
    TSpeedButton* spdViewSearch;
    TSpeedButton* spdViewTransfers;
    TSpeedButton* spdPlayFile;
    TSpeedButton* spdRenameFile;
    TSpeedButton* spdEditDetails;
    TSpeedButton* spdDeleteFile;
    TSpeedButton* spdLocateMedia;
    TSpeedButton* spdRefreshMedia;
    TSpeedButton* spdClearSearch;
    TSpeedButton* spdDownload;
    TSpeedButton* spdPreviewFile;
    TSpeedButton* spdMoreSources;
    TSpeedButton* spdClearCompleted;
    TfraDownloads* fraDownloads1;
    TfraSearch* fraSearch1;
    TfraMedia* fraMedia1;
    QAction* mnuFileConnect;
    QAction* mnuFileMinimize;
    QAction* mnuFileExit;
    QAction* mnuViewMedia;
    QAction* mnuViewSearch;
    QAction* mnuViewDownloads;
    QAction* mnuExtraLegalNotice;
    QAction* mnuExtraOptions;
    QAction* mnuHelpHome;
    QAction* mnuHelpHelp;
    QAction* mnuHelpAbout;
    QMenu* popMain;
    QAction* mnuPopMainShow;
    QAction* mnuPopMainExit;
    // Keys without a menu item: Ctrl+F to search, Space to play or pause and Enter to play the
    // selection in the Music view, Delete on the selection of the Music and Downloads lists.
    QAction* actFindKey;
    QAction* actPlayPauseKey;
    QAction* actPlaySelectedKey;
    QAction* actDeleteMusicKey;
    QTimer tmrInitGnucDNA;
    QTimer tmrDisconnect;
    QTimer tmrSessionEnd;
    // Started by each reload of the library from the music folder; RescanShares once a burst of
    // reloads is over.
    QTimer tmrShareRescan;
    static constexpr int ShareRescanWait = 2000;
    QSystemTrayIcon* TrayIcon;
    std::unique_ptr<TLiveUpdate> LiveUpdate;
    TGnucDNAINetworkEvent* dnaNetworkEvent;
    TGnucDNAISearchEvent* dnaSearchEvent;
    TGnucDNAIDownloadEvent* dnaDownloadEvent;
    // The engine's objects, while it exists.
    TGnucDNA Engine;

    // The oldest engine version the program works with.
    static constexpr int RequiredEngineVersion = 1026;

    // The product web site, a build setting; Help opens its pages, or the local README when it
    // is empty.
    static const QString ProductSite;
    // What Help opens for a page of the site: the page's address, or without a site the local
    // README as a file address (empty when there is none).
    static QString HelpAddress(const QString& site, const QString& page, const QString& programFolder);
    // The executable's folder, below whose prefix an installed program finds its README.
    QString ProgramFolder;
    // The first time the window hides to the tray, the tray says the program keeps running;
    // true when it said so now. Remembered in the settings file.
    bool ShowTrayNotice();
    // The server of the bootstrap host-cache lists.
    static const QString BootstrapSite;

signals:
    // The close was granted: the program's message loop ends.
    void Closed();
    // For the desktop's notifications: a download finished, a connect began, the number of
    // connected nodes changed (disconnecting: the user asked for the drop).
    void DownloadCompleted(const QString& fileName);
    void ConnectingStarted();
    void NetworkNodesChanged(int nodes, bool disconnecting);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createToolButtons();
    void createMenus();
    void createStatusBar();
    void createKeys();
    void openHelp(const QString& page);
    void restoreLayout();
    void saveLayout() const;
    TSpeedButton* addToolButton(int tag, const QString& hint, int glyph);
    TSpeedButton* addViewButton(int tag, const QString& caption, const QString& hint, int glyph);
    ViewFrame* viewOf(int view) const;
    void createEventSinks();
    QString dataFolder() const;
    bool trayAvailable() const;
    // Adds an engine download to the Downloads view, with its name, size and bytes so far.
    void listDownload(int32_t downloadId);
    void StartPendingMagnets();
    // Downloads of magnet links started before the network was up ask for sources again.
    void AskAgainForMagnetSources();

    QString m_appPath;
    TOptions& m_options;
    QString m_productKey;
    EngineFactory m_engineFactory;
    QStackedWidget* m_views;
    QLabel* m_panels[4];
    QList<TSpeedButton*> m_toolButtons;
    // The columns of the Music, Search and Downloads lists.
    QList<ColumnLayout*> m_columnLayouts;
    // Where the next view button goes, and where the command buttons begin.
    int m_nextViewLeft = 3;
    int m_commandLeft = 0;
    bool m_activated = false;
    QList<MagnetLink> m_pendingMagnets;
    // Links from second starts; made when later starts are taken.
    MagnetIntake* m_magnetIntake = nullptr;
    QList<int32_t> m_magnetDownloads;
};

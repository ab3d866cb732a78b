// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"

#include "app/bootstraplists.h"
#include "app/connecthostdialog.h"
#include "app/connectionstatus.h"
#include "app/enginecontrol.h"
#include "app/engineevents.h"
#include "app/exitsequence.h"
#include "app/helppages.h"
#include "app/magnethandling.h"
#include "app/mainmenus.h"
#include "app/networkconnection.h"
#include "app/settingsdialogs.h"
#include "app/speedbutton.h"
#include "app/statuspanels.h"
#include "app/toolbuttonbar.h"
#include "app/trayicon.h"
#include "app/viewservices.h"
#include "app/windowlayout.h"
#include "app/windownotice.h"
#include "downloads/fradownloads.h"
#include "library/audioplayer.h"
#include "library/framedia.h"
#include "library/librarylookup.h"
#include "library/playermemory.h"
#include "platform/artwork.h"
#include "platform/dialogs.h"
#include "platform/shortcutkey.h"
#include "search/frasearch.h"
#include "settings/options.h"

#include <QCloseEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

// Builds the program's main window from helper objects and passes each menu, button, timer and
// engine event to the object whose job it is. Members are initialized in declaration order, and
// m_network reads m_engine->Engine(), so m_engine must stay declared before it. The constructor
// builds in dependency order: panels and services first, then the stacked views, menus, event
// routing, settings, magnets, web-data updater, layout and tray. The first show arms a single-shot
// timer, and only its handler starts the engine. A close is granted only when the exit sequence
// says Close; the disconnect poll and the session-end wait call close() again once their wait is
// over.
TfrmMain::TfrmMain(QString appPath, TOptions& options, QString productKey, EngineFactory engineFactory,
                   std::unique_ptr<AudioPlayer> player)
    : m_appPath(std::move(appPath)), m_options(options), m_productKey(std::move(productKey)),
      m_engine(new EngineControl(m_appPath, m_options, std::move(engineFactory), this)),
      m_exit(new ExitSequence(this)), m_network(new NetworkConnection(m_engine->Engine(), this))
{
    setWindowTitle(QStringLiteral("Tavrin"));
    setWindowIcon(Artwork::programIcon());
    resize(760, 669);
    setMinimumSize(648, 465);

    pnlToolButtons = new ToolButtonBar(this);
    // statusBar() creates the window's status bar if it has none yet, so the panels always have a
    // bar to live in.
    m_panels = new StatusPanels(*statusBar());
    m_connection = new ConnectionStatus(*m_network, *m_panels, m_options, this);
    // The callback reaches m_settings, which is only set further down, so nothing may call it
    // before that assignment.
    m_services = std::make_unique<ViewServices>(m_appPath, m_engine->Engine(), *this, *m_panels,
                                                *pnlToolButtons, [this] { ShowLegalNoticeDialog(); });
    // The views take the services and the layout takes the tool bar, so both must exist before
    // this call.
    createViews(std::move(player));
    m_menus = new MainMenus(*this);
    m_help = new HelpPages(*this);
    connectMenus();

    tmrInitGnucDNA.setInterval(5000);
    tmrInitGnucDNA.setSingleShot(true);
    // The 5000 ms single-shot timer is started only in FormActivate; until then EngineStartPending
    // stays false.
    connect(&tmrInitGnucDNA, &QTimer::timeout, this, &TfrmMain::tmrInitGnucDNATimer);
    connect(m_network, &NetworkConnection::DisconnectPoll, this, &TfrmMain::tmrDisconnectTimer);
    connect(m_exit, &ExitSequence::SessionEndWaitOver, this, &TfrmMain::tmrSessionEndTimer);
    // EngineEvents is given the three views, so it can only be made after createViews.
    m_events = new EngineEvents(m_engine->Engine(), *fraSearch1, *fraDownloads1, *fraMedia1, this);
    connectEngineEvents();
    m_settings =
        new SettingsDialogs(*this, m_appPath, m_options, m_productKey, *m_engine, *fraSearch1, *fraMedia1);
    m_magnets = new MagnetHandling(m_engine->Engine(), *m_network, *m_services, *fraDownloads1, *this);
    connect(m_magnets, &MagnetHandling::ShowRequested, this, &TfrmMain::RestoreFromTray);

    // Creation, in order: the web data updater, the views, then the tray icon, which is shown
    // at the first activation.
    m_bootstrap = std::make_unique<BootstrapLists>(m_appPath, m_options, m_productKey);
    fraMedia1->Initialize();
    // Player settings are loaded under the product key here, and the destructor saves them back
    // under the same key.
    fraMedia1->SetPlayerSettings(PlayerMemory(m_productKey).Load());
    fraSearch1->Initialize();
    fraDownloads1->Initialize();
    // Ctrl+F goes to the search entry from anywhere in the window; the views keep their own keys.
    AddShortcutKey(this, {QKeySequence(Qt::CTRL | Qt::Key_F)}, Qt::WindowShortcut, this, [this] {
        // This goes through the same path as clicking the Search tool button, so the button, the
        // menu check and the view all move together before the entry takes focus.
        spdViewButtonClick(&pnlToolButtons->ViewButton(MainView::Search));
        fraSearch1->FocusEntry();
    });
    // The layout keeps the columns of exactly these three lists; the destructor calls its Save, so
    // it must exist by the end of construction.
    m_layout = std::make_unique<WindowLayout>(
        *this, m_productKey,
        QList<QTableView*>{fraMedia1->listView(), fraSearch1->listView(), fraDownloads1->listView()});

    // The tray icon is made here but first shown in FormActivate, and only when the desktop has a
    // tray.
    m_tray = new TrayIcon(m_productKey, m_menus->TrayMenu(), this);
    connect(m_tray, &TrayIcon::RestoreRequested, this, &TfrmMain::RestoreFromTray);
    SwitchView(MainView::Music);
    // A library error ends the first scan, not the window's creation.
    try {
        // Only std::exception is caught; any other exception still ends the window's creation.
        fraMedia1->SetMusicFolder(m_options.DownloadsPath, m_options.IncludeSubfolders);
    } catch (const std::exception& error) {
        qWarning("Tavrin: the music folder was not scanned: %s", error.what());
    }
}

TfrmMain::~TfrmMain()
{
    // The layout and player settings are saved first, while the views they read still exist.
    m_layout->Save();
    PlayerMemory(m_productKey).Save(fraMedia1->PlayerSettings());
    fraMedia1->Finalize();
    fraSearch1->Finalize();
    fraDownloads1->Finalize();
    // The engine is released only after every view has finalized.
    m_engine->Release();
    m_tray->Hide();
    // Running fetches are stopped and waited for before their updater goes.
    m_bootstrap.reset();
    // The views go while what they were given still exists.
    delete m_views;
}

void TfrmMain::createViews(std::unique_ptr<AudioPlayer> player)
{
    // One client widget stacks the tool bar, the view stack and the notice line from top to
    // bottom.
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(pnlToolButtons);

    m_views = new QStackedWidget(client);
    fraDownloads1 = new TfraDownloads(*m_services, m_options, m_views);
    fraSearch1 = new TfraSearch(*m_services, m_options, m_views);
    fraMedia1 = new TfraMedia(*m_services, std::move(player), m_views);
    // The services are handed both views once the two exist.
    m_services->SetViews(*fraDownloads1, *fraMedia1);
    fraDownloads1->setObjectName(QStringLiteral("fraDownloads1"));
    fraSearch1->setObjectName(QStringLiteral("fraSearch1"));
    fraMedia1->setObjectName(QStringLiteral("fraMedia1"));
    // viewOf finds a view at index int(view) - int(MainView::Music), so fraMedia1 at index 0 is
    // the Music view and the other two must follow the order of their MainView values.
    m_views->addWidget(fraMedia1);
    m_views->addWidget(fraSearch1);
    m_views->addWidget(fraDownloads1);
    // The search view learns what the library holds through this, never from the Music view.
    const auto* library = new LibraryLookup(fraMedia1->model(), this);
    fraSearch1->SetLibraryLookup(
        [library](const QString& sha1Urn, const QString& artist, const QString& title) {
            return library->Contains(sha1Urn, artist, title);
        });
    // The lambda reads fraDownloads1 at each call, not at the time it is set.
    fraSearch1->SetDownloadingLookup([this](const QString& fileName, int32_t size) {
        return fraDownloads1->Downloading(fileName, size);
    });
    // Wishes end when the library holds what they want.
    connect(&fraMedia1->model(), &QAbstractItemModel::modelReset, fraSearch1, &TfraSearch::LibraryChanged);
    // A reset or new rows in the library model both make the search view check its wishes again.
    connect(&fraMedia1->model(), &QAbstractItemModel::rowsInserted, fraSearch1, &TfraSearch::LibraryChanged);
    connect(fraSearch1, &TfraSearch::WishFound, this, &TfrmMain::WishFound);
    // The library reads the folder again when its watch sees a change (a file copied in by hand,
    // once the copy is complete); the shares follow it.
    connect(&fraMedia1->model(), &QAbstractItemModel::modelReset, m_engine, &EngineControl::LibraryReloaded);
    layout->addWidget(m_views, 1);
    // The views got stretch 1, so the notice line keeps its own height and the views take the
    // rest.
    layout->addWidget(m_notice = new WindowNotice(client));
    setCentralWidget(client);
}

void TfrmMain::connectMenus()
{
    connect(m_menus, &MainMenus::ConnectChosen, this, &TfrmMain::mnuFileConnectClick);
    connect(m_menus, &MainMenus::ConnectHostChosen, this, &TfrmMain::mnuFileConnectHostClick);
    connect(m_menus, &MainMenus::MinimizeChosen, this, &TfrmMain::mnuFileMinimizeClick);
    connect(m_menus, &MainMenus::ExitChosen, this, &TfrmMain::mnuFileExitClick);
    connect(m_menus, &MainMenus::ViewChosen, this, &TfrmMain::mnuViewClick);
    connect(m_menus, &MainMenus::LegalNoticeChosen, this, &TfrmMain::mnuExtraLegalNoticeClick);
    connect(m_menus, &MainMenus::ControlPanelChosen, this, &TfrmMain::ShowControlPanel);
    connect(m_menus, &MainMenus::HomeChosen, this, &TfrmMain::mnuHelpHomeClick);
    connect(m_menus, &MainMenus::HelpChosen, this, &TfrmMain::mnuHelpHelpClick);
    connect(m_menus, &MainMenus::AboutChosen, this, &TfrmMain::mnuHelpAboutClick);
    connect(m_menus, &MainMenus::TrayShowChosen, this, &TfrmMain::mnuPopMainShowClick);
    connect(m_menus, &MainMenus::TrayExitChosen, this, &TfrmMain::mnuPopMainExitClick);
    connect(pnlToolButtons, &ToolButtonBar::ViewButtonClicked, this, &TfrmMain::spdViewButtonClick);
    connect(pnlToolButtons, &ToolButtonBar::ToolButtonClicked, this, &TfrmMain::spdToolButtonClick);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show activates; FormActivate guards itself as well, so a direct call followed
    // by a show still runs once.
    if (!m_activated)
        FormActivate();
}

void TfrmMain::FormActivate()
{
    if (m_activated)
        return;
    m_activated = true;
    // The web data is requested at once, while the engine start waits for the timer.
    RequestWebData();
    tmrInitGnucDNA.start();
    if (TrayIcon::Available())
        m_tray->Show();
}

bool TfrmMain::FormCloseQuery()
{
    // The lambda is passed rather than its value, so the exit sequence decides whether to ask if
    // the engine is ready and connected.
    switch (m_exit->CloseStep([this] { return m_engine->Ready() && m_engine->Engine().ReadConnected(); })) {
    case ExitSequence::Step::Refuse:
        return false;
    case ExitSequence::Step::HideToTray:
        MinimizeToTray();
        // The tray notice is shown only when hiding really left the window hidden.
        if (isHidden())
            ShowTrayNotice();
        return false;
    case ExitSequence::Step::Disconnect:
        // Downloads are paused before the disconnect; the close is refused, and tmrDisconnectTimer
        // closes again once DisconnectDone allows it.
        StopAllDownloads();
        DisconnectNetwork();
        return false;
    case ExitSequence::Step::Close:
        break;
    }
    return true;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery()) {
        // The exit sequence learns of the close before the Closed signal ends the message loop.
        m_exit->Closed();
        event->accept();
        emit Closed();
    } else
        event->ignore();
}

void TfrmMain::MinimizeToTray()
{
    m_tray->HideWindow(*this);
}

void TfrmMain::RestoreFromTray()
{
    m_tray->RestoreWindow(*this);
}

void TfrmMain::mnuFileMinimizeClick()
{
    MinimizeToTray();
}

void TfrmMain::mnuFileExitClick()
{
    // The request is made before close(), so the close query can go past hiding the window to the
    // tray.
    m_exit->RequestExit();
    close();
}

void TfrmMain::mnuPopMainExitClick()
{
    mnuFileExitClick();
}

void TfrmMain::EndSession()
{
    // If the exit sequence declines to begin the session end, nothing else is stopped or closed.
    if (!m_exit->BeginSessionEnd())
        return;
    // Links still waiting are let go: the end does not wait on them.
    m_magnets->Stop();
    // A pending engine start is cancelled so that it does not begin while the session ends.
    tmrInitGnucDNA.stop();
    close();
}

void TfrmMain::tmrSessionEndTimer()
{
    // Both waits are dropped before closing again, so this close no longer waits on the
    // disconnect.
    m_exit->StopWaiting();
    m_network->StopWaiting();
    close();
}

void TfrmMain::mnuPopMainShowClick()
{
    RestoreFromTray();
}

void TfrmMain::mnuViewClick(int tag)
{
    // Tags 0 to 2 map onto MainView values from Music upward, so tag 2 gives MainView(Music + 2);
    // any other tag does nothing.
    if (tag >= 0 && tag < 3)
        spdViewButtonClick(&pnlToolButtons->ViewButton(MainView(int(MainView::Music) + tag)));
}

void TfrmMain::spdViewButtonClick(TSpeedButton* button)
{
    // The button is checked here as well, so a call from a menu or shortcut shows the same state
    // as a click.
    button->setChecked(true);
    SwitchView(ToolButtonBar::ViewOf(*button));
}

void TfrmMain::SwitchView(MainView view)
{
    // All view items are unchecked first, so only the chosen view stays checked.
    m_menus->UncheckViews();
    m_menus->CheckView(view);
    m_views->setCurrentWidget(viewOf(view));
    pnlToolButtons->ShowView(view);
}

ViewFrame* TfrmMain::viewOf(MainView view) const
{
    // An index out of range gives a null widget, and qobject_cast returns null for it or for a
    // widget that is not a ViewFrame.
    return qobject_cast<ViewFrame*>(m_views->widget(int(view) - int(MainView::Music)));
}

void TfrmMain::spdToolButtonClick(TSpeedButton* button)
{
    // A tool command whose view is not a ViewFrame is dropped.
    if (ViewFrame* view = viewOf(ToolButtonBar::ViewOf(*button)))
        view->ToolCommand(ToolButtonBar::CommandOf(*button));
}

void TfrmMain::mnuExtraLegalNoticeClick()
{
    ShowLegalNoticeDialog();
}

void TfrmMain::ShowLegalNoticeDialog()
{
    m_settings->ShowLegalNotice();
}

void TfrmMain::mnuHelpHomeClick()
{
    m_help->OpenHome();
}

void TfrmMain::mnuHelpHelpClick()
{
    m_help->OpenHelp();
}

void TfrmMain::mnuHelpAboutClick()
{
    m_help->ShowAbout();
}

void TfrmMain::SetProgramFolder(const QString& folder)
{
    m_help->SetProgramFolder(folder);
}

bool TfrmMain::ShowTrayNotice()
{
    return m_tray->ShowNotice();
}

bool TfrmMain::TrayIconShown() const
{
    return m_tray->Shown();
}

void TfrmMain::ShowTrayMessage(const QString& summary, const QString& body)
{
    // When the tray cannot show the message, it goes to the window's notice line.
    if (!m_tray->ShowMessage(summary, body))
        m_notice->ShowMessage(summary, body);
}

void TfrmMain::ShowNotice(const QString& summary, const QString& body)
{
    m_notice->ShowMessage(summary, body);
}

void TfrmMain::ShowControlPanel()
{
    m_settings->ShowControlPanel();
}

void TfrmMain::RequestWebData()
{
    m_bootstrap->Request();
}

void TfrmMain::WebDataArrived(const QString& name, const QByteArray& body)
{
    m_bootstrap->Arrived(name, body);
}

bool TfrmMain::FetchingWebData(const QString& name) const
{
    return m_bootstrap->Fetching(name);
}

QString TfrmMain::StatusText(int panel) const
{
    return m_panels->Text(panel);
}

QString TfrmMain::StatusToolTip(int panel) const
{
    return m_panels->ToolTip(panel);
}

ColumnLayout* TfrmMain::Columns(const QTableView* list) const
{
    return m_layout->Columns(list);
}

void TfrmMain::tmrInitGnucDNATimer()
{
    // Stopped again so that a direct call also cancels a start still pending.
    tmrInitGnucDNA.stop();
    m_exit->EngineStarting();
    // Start is given the sink hookup as a callback; on failure, nothing after the warning runs.
    if (!m_engine->Start([this] { m_events->ConnectSinks(); })) {
        Dialogs::instance().warning(this, tr("Warning"),
                                    tr("Some software components are missing or corrupt. Please reinstall "
                                       "Tavrin."));
        // Marked as an explicit exit, so the close that follows ends the program instead of hiding
        // it.
        m_exit->RequestExit();
        close();
        return;
    }
    // Only after a successful start are the engine's downloads listed, requeries put and pending
    // magnet links started.
    m_services->ListEngineDownloads();
    m_services->PutRequeries();
    m_magnets->StartPending();
    m_menus->EngineStarted();
    if (m_options.AutoConnect)
        ConnectNetwork();
    else
        m_menus->SetConnectItem(true, true);
}

void TfrmMain::PushPreferences()
{
    m_engine->PushPreferences();
}

void TfrmMain::mnuFileConnectClick()
{
    // The choice is read before the item is disabled; it stays disabled until tmrDisconnectTimer
    // or dnaNetworkEventChange sets it again.
    const bool connect = m_menus->ConnectItemConnects();
    m_menus->DisableConnectItem();
    if (connect)
        ConnectNetwork();
    else
        DisconnectNetwork();
}

void TfrmMain::mnuFileConnectHostClick()
{
    ConnectHostDialog dialog(this);
    if (Dialogs::instance().runModal(dialog) != QDialog::Accepted)
        return;
    // The hosts are added even when no connect follows.
    m_network->AddHosts(dialog.Hosts());
    // While a disconnect is under way the hosts are only kept; a later connect tries them first.
    if (m_network->Disconnecting())
        return;
    // The item is disabled only while it still offers to connect, as mnuFileConnectClick would do.
    if (m_menus->ConnectItemConnects())
        m_menus->DisableConnectItem();
    ConnectNetwork();
}

void TfrmMain::ConnectNetwork()
{
    // When no connect was started, neither the signal nor the status change happens.
    if (!m_network->Connect())
        return;
    emit ConnectingStarted();
    m_connection->Connecting();
}

void TfrmMain::DisconnectNetwork()
{
    // The status shows disconnecting only when a disconnect actually began.
    if (m_network->Disconnect())
        m_connection->Disconnecting();
}

void TfrmMain::StopAllDownloads()
{
    m_services->PauseAllDownloads();
}

void TfrmMain::tmrDisconnectTimer()
{
    // Polled until the disconnect ends; earlier ticks change nothing.
    if (!m_network->DisconnectFinished())
        return;
    // When the exit was waiting on this disconnect, the window closes instead of resetting its
    // network state.
    if (m_exit->DisconnectDone()) {
        close();
        return;
    }
    fraSearch1->NetworkDisconnected();
    m_menus->SetConnectItem(true, true);
    m_connection->NotConnected();
}

void TfrmMain::dnaNetworkEventChange(int32_t)
{
    const int32_t nodes = m_network->ConnectedNodes();
    // Each change is signalled, even at zero nodes, together with whether a drop is under way.
    emit NetworkNodesChanged(nodes, m_network->Disconnecting());
    m_connection->NetworkChanged(nodes);
    // CameUp is asked only when there are nodes, and the search view, menu and magnet sources
    // follow only when it says the network has come up.
    if (nodes > 0 && m_network->CameUp()) {
        fraSearch1->NetworkConnected();
        m_menus->SetConnectItem(false, true);
        m_magnets->AskAgainForSources();
    }
}

void TfrmMain::connectEngineEvents()
{
    connect(m_events, &EngineEvents::NetworkChanged, this, &TfrmMain::dnaNetworkEventChange);
    connect(m_events, &EngineEvents::SearchResult, this, &TfrmMain::dnaSearchEventResult);
    connect(m_events, &EngineEvents::SearchUpdate, this, &TfrmMain::dnaSearchEventUpdate);
    connect(m_events, &EngineEvents::SearchPaused, this, &TfrmMain::dnaSearchEventPaused);
    connect(m_events, &EngineEvents::DownloadUpdate, this, &TfrmMain::dnaDownloadEventUpdate);
    connect(m_events, &EngineEvents::DownloadCompleted, this, &TfrmMain::DownloadCompleted);
}

void TfrmMain::dnaSearchEventResult(int32_t searchId, int32_t resultId)
{
    // Each search and download event is routed to its view by EngineEvents; these handlers only
    // forward their ids.
    m_events->RouteResult(searchId, resultId);
}

void TfrmMain::dnaSearchEventUpdate(int32_t searchId, int32_t resultId)
{
    m_events->RouteResultUpdate(searchId, resultId);
}

void TfrmMain::dnaSearchEventPaused(int32_t)
{
    m_events->RouteSearchPaused();
}

void TfrmMain::dnaDownloadEventUpdate(int32_t downloadId)
{
    m_events->RouteDownloadUpdate(downloadId);
}

void TfrmMain::OpenMagnetLinks(const QStringList& arguments)
{
    // Arguments that are not magnet links are left to MagnetHandling to ignore.
    m_magnets->Open(arguments);
}

void TfrmMain::TakeLaterStarts(InstanceChannel& instances)
{
    m_magnets->TakeLaterStarts(instances);
}

bool TfrmMain::NetworkUp() const
{
    return m_network->Up();
}

bool TfrmMain::Disconnecting() const
{
    return m_network->Disconnecting();
}

TGnucDNA& TfrmMain::engine()
{
    // Gives direct access to the engine object that EngineControl holds.
    return m_engine->Engine();
}

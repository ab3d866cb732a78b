// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmmain.h"

#include "app/frmlegalnotice.h"
#include "app/layoutmemory.h"
#include "app/magnetintake.h"
#include "app/speedbutton.h"
#include "common/fileutils.h"
#include "downloads/fradownloads.h"
#include "library/audioplayer.h"
#include "library/framedia.h"
#include "library/librarylookup.h"
#include "library/playerbar.h"
#include "platform/artwork.h"
#include "platform/columnlayout.h"
#include "platform/dialogs.h"
#include "platform/localreadme.h"
#include "platform/shell.h"
#include "search/frasearch.h"
#include "settings/frmoptions.h"
#include "settings/options.h"
#include "settings/settingsfile.h"
#include "web/liveupdate.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

const QString TfrmMain::ProductSite = QStringLiteral(TAVRIN_PRODUCT_SITE);
const QString TfrmMain::BootstrapSite = QStringLiteral("http://" TAVRIN_BOOTSTRAP_HOST);

namespace {

constexpr int kStatusPanelWidth = 150;

constexpr int kViewMusic = 1;
constexpr int kViewSearch = 2;
constexpr int kViewDownloads = 3;
constexpr int kCommandLeft = 345;
constexpr int kCommandStep = 42;
constexpr int kButtonTop = 3;
constexpr int kButtonGap = 3;
constexpr int kViewButtonWidth = 109;

using Glyph = Artwork::Glyph;

} // namespace

TfrmMain::TfrmMain(QString appPath, TOptions& options, QString productKey,
                   EngineFactory engineFactory, std::unique_ptr<AudioPlayer> player)
    : m_appPath(std::move(appPath)), m_options(options), m_productKey(std::move(productKey)),
      m_engineFactory(std::move(engineFactory))
{
    setWindowTitle(QStringLiteral("Tavrin"));
    ProgramFolder = QCoreApplication::applicationDirPath();
    setWindowIcon(Artwork::programIcon());
    resize(760, 669);
    setMinimumSize(648, 465);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    createToolButtons();
    layout->addWidget(pnlToolButtons);

    m_views = new QStackedWidget(client);
    fraDownloads1 = new TfraDownloads(*this, m_options, m_views);
    fraSearch1 = new TfraSearch(*this, m_options, m_views);
    fraMedia1 = new TfraMedia(*this, std::move(player), m_views);
    fraDownloads1->setObjectName(QStringLiteral("fraDownloads1"));
    fraSearch1->setObjectName(QStringLiteral("fraSearch1"));
    fraMedia1->setObjectName(QStringLiteral("fraMedia1"));
    m_views->addWidget(fraMedia1);
    m_views->addWidget(fraSearch1);
    m_views->addWidget(fraDownloads1);
    // The search view learns what the library holds through this, never from the Music view.
    const auto* library = new LibraryLookup(fraMedia1->model(), this);
    fraSearch1->SetLibraryLookup(
        [library](const QString& sha1Urn, const QString& artist, const QString& title) {
            return library->Contains(sha1Urn, artist, title);
        });
    // The library reads the folder again when its watch sees a change (a file copied in by hand,
    // once the copy is complete); the shares follow it. An engine not started yet reads the
    // folder when it starts.
    tmrShareRescan.setInterval(ShareRescanWait);
    tmrShareRescan.setSingleShot(true);
    connect(&fraMedia1->model(), &QAbstractItemModel::modelReset, this, [this] {
        if (Engine.ready())
            tmrShareRescan.start();
    });
    connect(&tmrShareRescan, &QTimer::timeout, this, &TfrmMain::RescanShares);
    layout->addWidget(m_views, 1);
    setCentralWidget(client);

    createMenus();
    createStatusBar();

    tmrInitGnucDNA.setInterval(5000);
    tmrInitGnucDNA.setSingleShot(true);
    connect(&tmrInitGnucDNA, &QTimer::timeout, this, &TfrmMain::tmrInitGnucDNATimer);
    tmrDisconnect.setInterval(1000);
    connect(&tmrDisconnect, &QTimer::timeout, this, &TfrmMain::tmrDisconnectTimer);
    tmrSessionEnd.setInterval(SessionEndWait);
    tmrSessionEnd.setSingleShot(true);
    connect(&tmrSessionEnd, &QTimer::timeout, this, &TfrmMain::tmrSessionEndTimer);
    connect(mnuFileConnect, &QAction::triggered, this, &TfrmMain::mnuFileConnectClick);
    createEventSinks();

    // Creation, in order: the web data updater, the views, then the tray icon, which is shown
    // at the first activation.
    LiveUpdate = std::make_unique<TLiveUpdate>();
    LiveUpdate->OnFailure = [](const QString&) {};
    LiveUpdate->OnComplete = [this](const QString& name, const QByteArray& body) {
        WebDataArrived(name, body);
    };
    fraMedia1->Initialize();
    fraSearch1->Initialize();
    fraDownloads1->Initialize();
    createKeys();
    restoreLayout();

    TrayIcon = new QSystemTrayIcon(windowIcon(), this);
    TrayIcon->setToolTip(QStringLiteral("Tavrin"));
    TrayIcon->setContextMenu(popMain);
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    RestoreFromTray();
            });
    SwitchView(kViewMusic);
    // A library error ends the first scan, not the window's creation.
    try {
        fraMedia1->SetMusicFolder(m_options.DownloadsPath);
    } catch (const std::exception& error) {
        qWarning("Tavrin: the music folder was not scanned: %s", error.what());
    }
}

TfrmMain::~TfrmMain()
{
    saveLayout();
    fraMedia1->Finalize();
    fraSearch1->Finalize();
    fraDownloads1->Finalize();
    StopEngine();
    TrayIcon->hide();
    // Running fetches are stopped and waited for before their updater goes.
    LiveUpdate.reset();
}

void TfrmMain::restoreLayout()
{
    // The lists fit their columns to what they show until the user sizes them; the window and
    // the columns come back as they were left.
    const LayoutMemory memory(m_productKey);
    for (QTableView* list : {fraMedia1->lvwMedia, fraSearch1->listView(), fraDownloads1->listView()}) {
        auto* columns = new ColumnLayout(list);
        memory.RestoreColumns(*columns);
        m_columnLayouts << columns;
    }
    if (memory.RestoreWindow(*this))
        return;
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmMain::saveLayout() const
{
    const LayoutMemory memory(m_productKey);
    memory.SaveWindow(*this);
    for (const ColumnLayout* columns : m_columnLayouts)
        memory.SaveColumns(*columns);
}

ColumnLayout* TfrmMain::Columns(const QTableView* list) const
{
    for (ColumnLayout* columns : m_columnLayouts)
        if (columns->list() == list)
            return columns;
    return nullptr;
}

TSpeedButton* TfrmMain::addToolButton(int tag, const QString& hint, int glyph)
{
    auto* button = new TSpeedButton(tag, pnlToolButtons);
    button->setToolTip(hint);
    button->setIcon(Artwork::glyph(Glyph(glyph)));
    button->setIconSize(QSize(32, 32));
    button->setGeometry(m_commandLeft + (tag % 100) * kCommandStep, kButtonTop, 39, 39);
    connect(button, &QToolButton::clicked, this, [this, button] { spdToolButtonClick(button); });
    m_toolButtons.append(button);
    return button;
}

TSpeedButton* TfrmMain::addViewButton(int tag, const QString& caption, const QString& hint, int glyph)
{
    auto* button = new TSpeedButton(tag, pnlToolButtons);
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(Artwork::glyph(Glyph(glyph)));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    // A larger font widens the button rather than cutting its caption; the buttons after it move.
    const int width = std::max(kViewButtonWidth, button->sizeHint().width());
    button->setGeometry(m_nextViewLeft, kButtonTop, width, 39);
    m_nextViewLeft += width + kButtonGap;
    connect(button, &QToolButton::clicked, this, [this, button] { spdViewButtonClick(button); });
    m_toolButtons.append(button);
    return button;
}

void TfrmMain::createToolButtons()
{
    pnlToolButtons = new QWidget(this);
    pnlToolButtons->setObjectName(QStringLiteral("pnlToolButtons"));
    pnlToolButtons->setFixedHeight(45);
    spdViewMedia = addViewButton(kViewMusic, QStringLiteral("Music"),
                                 QStringLiteral("Manage and Play your Music Files"), int(Glyph::Music));
    spdViewSearch = addViewButton(kViewSearch, QStringLiteral("Search"),
                                  QStringLiteral("Search for Music Files"), int(Glyph::Search));
    spdViewTransfers = addViewButton(kViewDownloads, QStringLiteral("Downloads"),
                                     QStringLiteral("Monitor your Downloads"), int(Glyph::Downloads));
    spdViewMedia->setChecked(true);

    bvlToolButtons = new QFrame(pnlToolButtons);
    bvlToolButtons->setFrameShape(QFrame::VLine);
    bvlToolButtons->setFrameShadow(QFrame::Sunken);
    bvlToolButtons->setGeometry(m_nextViewLeft, kButtonTop, 2, 39);
    m_commandLeft = std::max(kCommandLeft, bvlToolButtons->geometry().right() + 1 + 4);

    spdPlayFile = addToolButton(100, QStringLiteral("Play Selected Files"), int(Glyph::Play));
    spdRenameFile = addToolButton(101, QStringLiteral("Rename Selected File"), int(Glyph::Rename));
    spdEditDetails =
        addToolButton(102, QStringLiteral("Edit MP3 Tag of Selected File"), int(Glyph::Details));
    spdDeleteFile = addToolButton(103, QStringLiteral("Delete Selected Files"), int(Glyph::Delete));
    spdLocateMedia = addToolButton(104, QStringLiteral("Locate Selected File"), int(Glyph::Locate));
    spdRefreshMedia = addToolButton(105, QStringLiteral("Refresh Music View"), int(Glyph::Refresh));
    spdClearSearch = addToolButton(200, QStringLiteral("New Search"), int(Glyph::NewSearch));
    spdDownload = addToolButton(201, QStringLiteral("Download Selected Search Results"),
                                int(Glyph::Download));
    spdPreviewFile =
        addToolButton(300, QStringLiteral("Preview Selected Download"), int(Glyph::Preview));
    spdMoreSources = addToolButton(301, QStringLiteral("Find More Hosts for Selected Downloads"),
                                   int(Glyph::MoreSources));
    spdClearCompleted = addToolButton(302, QStringLiteral("Clear Completed Downloads"),
                                      int(Glyph::ClearCompleted));
}

void TfrmMain::createMenus()
{
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    mnuFileConnect = file->addAction(QStringLiteral("Connect"));
    mnuFileConnect->setEnabled(false);
    file->addSeparator();
    mnuFileMinimize = file->addAction(QStringLiteral("Minimize To Tray"));
    file->addSeparator();
    mnuFileExit = file->addAction(QStringLiteral("Exit"));
    mnuFileExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(mnuFileMinimize, &QAction::triggered, this, &TfrmMain::mnuFileMinimizeClick);
    connect(mnuFileExit, &QAction::triggered, this, &TfrmMain::mnuFileExitClick);

    QMenu* view = bar->addMenu(QStringLiteral("View"));
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    const auto addViewItem = [&](const QString& caption, int tag) {
        QAction* item = view->addAction(caption);
        item->setCheckable(true);
        item->setData(tag);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, tag] { mnuViewClick(tag); });
        return item;
    };
    mnuViewMedia = addViewItem(QStringLiteral("Music"), 0);
    mnuViewSearch = addViewItem(QStringLiteral("Search"), 1);
    mnuViewDownloads = addViewItem(QStringLiteral("Downloads"), 2);
    mnuViewMedia->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    mnuViewSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    mnuViewDownloads->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_3));

    QMenu* extra = bar->addMenu(QStringLiteral("Extra"));
    mnuExtraLegalNotice = extra->addAction(QStringLiteral("Legal Notice..."));
    extra->addSeparator();
    mnuExtraOptions = extra->addAction(QStringLiteral("Control Panel..."));
    connect(mnuExtraLegalNotice, &QAction::triggered, this, &TfrmMain::mnuExtraLegalNoticeClick);
    connect(mnuExtraOptions, &QAction::triggered, this, &TfrmMain::ShowControlPanel);

    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    mnuHelpHome = help->addAction(QStringLiteral("Home..."));
    help->addSeparator();
    mnuHelpHelp = help->addAction(QStringLiteral("Help..."));
    help->addSeparator();
    mnuHelpAbout = help->addAction(QStringLiteral("About..."));
    connect(mnuHelpHome, &QAction::triggered, this, &TfrmMain::mnuHelpHomeClick);
    connect(mnuHelpHelp, &QAction::triggered, this, &TfrmMain::mnuHelpHelpClick);
    connect(mnuHelpAbout, &QAction::triggered, this, &TfrmMain::mnuHelpAboutClick);

    popMain = new QMenu(this);
    mnuPopMainShow = popMain->addAction(QStringLiteral("Show Tavrin"));
    popMain->addSeparator();
    mnuPopMainExit = popMain->addAction(QStringLiteral("Exit Tavrin"));
    connect(mnuPopMainShow, &QAction::triggered, this, &TfrmMain::mnuPopMainShowClick);
    connect(mnuPopMainExit, &QAction::triggered, this, &TfrmMain::mnuPopMainExitClick);
}

void TfrmMain::createKeys()
{
    const auto key = [this](QWidget* owner, const QList<QKeySequence>& keys, Qt::ShortcutContext context,
                            const std::function<void()>& run) {
        auto* action = new QAction(owner);
        action->setShortcuts(keys);
        action->setShortcutContext(context);
        owner->addAction(action);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    actFindKey = key(this, {QKeySequence(Qt::CTRL | Qt::Key_F)}, Qt::WindowShortcut, [this] {
        mnuViewClick(1);
        fraSearch1->FocusEntry();
    });
    // Text boxes inside the view keep their keys: a shortcut never takes a typed blank. Space
    // pauses what plays, goes on with what is paused, and with nothing playing plays the
    // selected songs; Enter plays the selected songs at once.
    actPlayPauseKey = key(fraMedia1, {QKeySequence(Qt::Key_Space)}, Qt::WidgetWithChildrenShortcut,
                          [this] { fraMedia1->wmpPlayer->TogglePlayPause(); });
    actPlaySelectedKey = key(fraMedia1->lvwMedia, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                             Qt::WidgetShortcut, [this] { fraMedia1->PlaySelection(); });
    actDeleteMusicKey = key(fraMedia1->lvwMedia, {QKeySequence(Qt::Key_Delete)}, Qt::WidgetShortcut,
                            [this] { fraMedia1->ToolCommand(commandNumber(MediaCommand::Delete)); });
}

void TfrmMain::createStatusBar()
{
    sbrStatus = statusBar();
    sbrStatus->setFixedHeight(19 + 4);
    const QString texts[4] = {QStringLiteral(" Not Connected"),
                              QStringLiteral(" No Search in Progress"),
                              QStringLiteral(" Downloads: 0"), QStringLiteral(" Music Files: 0")};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(texts[i], sbrStatus);
        m_panels[i]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        if (i < 3)
            m_panels[i]->setFixedWidth(kStatusPanelWidth);
        sbrStatus->addWidget(m_panels[i], i < 3 ? 0 : 1);
    }
}

void TfrmMain::SetStatusText(int panel, const QString& text)
{
    if (panel < 0 || panel >= 4)
        return;
    m_panels[panel]->setText(text);
    // The fixed panels keep their width unless a longer text (such as a count of hidden
    // results) would be cut.
    if (panel < 3) {
        const int needed = m_panels[panel]->fontMetrics().horizontalAdvance(text) + 2 * m_panels[panel]->frameWidth() + 6;
        m_panels[panel]->setFixedWidth(std::max(kStatusPanelWidth, needed));
    }
}

QAbstractButton* TfrmMain::PlayButton()
{
    return spdPlayFile;
}

QString TfrmMain::StatusText(int panel) const
{
    return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString();
}

QString TfrmMain::StatusToolTip(int panel) const
{
    return panel >= 0 && panel < 4 ? m_panels[panel]->toolTip() : QString();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_activated)
        FormActivate();
}

void TfrmMain::FormActivate()
{
    if (m_activated)
        return;
    m_activated = true;
    RequestWebData();
    tmrInitGnucDNA.start();
    if (trayAvailable())
        TrayIcon->show();
}

bool TfrmMain::FormCloseQuery()
{
    if (!EngineStarted && !SessionEnding)
        return false;
    if (!ExitRequested) {
        MinimizeToTray();
        if (isHidden())
            ShowTrayNotice();
        return false;
    }
    // Once the session's wait is over, the program ends connected or not.
    const bool waitOver = SessionEnding && !tmrSessionEnd.isActive();
    if (Engine.ready() && !waitOver && Engine.ReadConnected()) {
        ExitAfterDisconnect = true;
        StopAllDownloads();
        DisconnectNetwork();
        return false;
    }
    return true;
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery()) {
        tmrSessionEnd.stop();
        event->accept();
        emit Closed();
    } else
        event->ignore();
}

bool TfrmMain::trayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TfrmMain::MinimizeToTray()
{
    // Without a notification area the window is only minimised, so it can still be reached.
    if (trayAvailable())
        hide();
    else
        showMinimized();
}

void TfrmMain::RestoreFromTray()
{
    showNormal();
    raise();
    activateWindow();
}

void TfrmMain::mnuFileMinimizeClick()
{
    MinimizeToTray();
}

void TfrmMain::mnuFileExitClick()
{
    ExitRequested = true;
    close();
}

void TfrmMain::mnuPopMainExitClick()
{
    mnuFileExitClick();
}

void TfrmMain::EndSession()
{
    if (SessionEnding)
        return;
    SessionEnding = true;
    // Links still waiting are let go: the end does not wait on them.
    if (m_magnetIntake)
        m_magnetIntake->Stop();
    tmrInitGnucDNA.stop();
    ExitRequested = true;
    tmrSessionEnd.start();
    close();
}

void TfrmMain::tmrSessionEndTimer()
{
    tmrSessionEnd.stop();
    tmrDisconnect.stop();
    close();
}

void TfrmMain::mnuPopMainShowClick()
{
    RestoreFromTray();
}

void TfrmMain::mnuViewClick(int tag)
{
    TSpeedButton* buttons[] = {spdViewMedia, spdViewSearch, spdViewTransfers};
    if (tag >= 0 && tag < 3)
        spdViewButtonClick(buttons[tag]);
}

void TfrmMain::spdViewButtonClick(TSpeedButton* button)
{
    button->setChecked(true);
    SwitchView(button->Tag);
}

void TfrmMain::SwitchView(int view)
{
    QAction* items[] = {mnuViewMedia, mnuViewSearch, mnuViewDownloads};
    for (QAction* item : items)
        item->setChecked(false);
    if (view >= kViewMusic && view <= kViewDownloads) {
        items[view - 1]->setChecked(true);
        m_views->setCurrentWidget(viewOf(view));
    }
    ShowToolButtons(view);
}

void TfrmMain::ShowToolButtons(int view)
{
    for (TSpeedButton* button : std::as_const(m_toolButtons)) {
        if (button->Tag / 100 == view)
            button->setVisible(true);
        else if (button->Tag >= 100)
            button->setVisible(false);
    }
}

ViewFrame* TfrmMain::viewOf(int view) const
{
    switch (view) {
    case kViewMusic:
        return fraMedia1;
    case kViewSearch:
        return fraSearch1;
    case kViewDownloads:
        return fraDownloads1;
    default:
        return nullptr;
    }
}

void TfrmMain::spdToolButtonClick(TSpeedButton* button)
{
    if (ViewFrame* view = viewOf(button->Tag / 100))
        view->ToolCommand(button->Tag % 100);
}

void TfrmMain::mnuExtraLegalNoticeClick()
{
    ShowLegalNoticeDialog();
}

void TfrmMain::ShowLegalNoticeDialog()
{
    TfrmLegalNotice dialog(this, m_options);
    m_options.ShowLegalNotice = true;
    Dialogs::instance().runModal(dialog);
    m_options.Save(m_productKey);
}

QString TfrmMain::HelpAddress(const QString& site, const QString& page, const QString& programFolder)
{
    if (!site.isEmpty()) {
        QString root = site;
        while (root.endsWith(QLatin1Char('/')))
            root.chop(1);
        return root + page;
    }
    const QString readme = LocalReadme(programFolder);
    return readme.isEmpty() ? QString() : QUrl::fromLocalFile(readme).toString();
}

void TfrmMain::openHelp(const QString& page)
{
    const QString address = HelpAddress(ProductSite, page, ProgramFolder);
    // Without a way to open it the user is told, rather than left with a menu that does nothing.
    if (address.isEmpty())
        Dialogs::instance().information(this, QStringLiteral("Information"),
                                        QStringLiteral("The help file README.md was not found."));
    else if (!ShellOpen(address))
        Dialogs::instance().information(this, QStringLiteral("Information"),
                                        QStringLiteral("No program was found to open\n%1")
                                            .arg(QUrl(address).toDisplayString(QUrl::PreferLocalFile)));
}

void TfrmMain::mnuHelpHomeClick()
{
    openHelp(QStringLiteral("/index.htm"));
}

void TfrmMain::mnuHelpHelpClick()
{
    openHelp(QStringLiteral("/tavrin/help.htm"));
}

bool TfrmMain::ShowTrayNotice()
{
    const auto settings = OpenSettingsFile(m_productKey);
    const QString shown = QStringLiteral("Shell/TrayNoticeShown");
    if (!settings || settings->value(shown).toInt() != 0)
        return false;
    TrayIcon->showMessage(QStringLiteral("Tavrin"),
                          QStringLiteral("Tavrin keeps running in the notification area. Choose "
                                         "\"Exit Tavrin\" from this icon's menu to end it."),
                          QSystemTrayIcon::Information, 10000);
    settings->setValue(shown, 1);
    return true;
}

void TfrmMain::mnuHelpAboutClick()
{
    ShowAbout();
}

void TfrmMain::ShowAbout()
{
    Dialogs::instance().information(this, QStringLiteral("About Tavrin"),
                                    QStringLiteral("Version " TAVRIN_VERSION));
}

void TfrmMain::ShowControlPanel()
{
    // The dialog may delete the history files and the lists are read back from them after it,
    // so this session's searches are written first.
    fraSearch1->SaveHistory();
    TfrmOptions dialog(this, m_appPath);
    dialog.LoadOptions(m_options);
    if (Dialogs::instance().runModal(dialog) == QDialog::Accepted) {
        m_options.Save(m_productKey);
        if (Engine.ready())
            PushPreferences();
        fraMedia1->SetMusicFolder(m_options.DownloadsPath);
        fraSearch1->ApplyHideInLibrary();
    }
    fraSearch1->ReloadHistory();
}

void TfrmMain::RescanShares()
{
    if (!Engine.ready() || !m_options.ShareMusicFolder)
        return;
    // The shared folder handed over again is read anew; only new or changed files are hashed.
    try {
        Engine.Prefs->put(PrefsMember::SharedFolder, m_options.DownloadsPath);
    } catch (const AutomationError& error) {
        qWarning("Tavrin: the shared folder was not read again: %s", error.what());
    }
}

void TfrmMain::RequestWebData()
{
    if (!m_options.UpdateCaches)
        return;
    for (const char* name : {"defaultcache", "defaultultracache", "defaultwebcache"}) {
        const QString list = QString::fromLatin1(name).mid(7); // "cache", "ultracache", "webcache"
        LiveUpdate->Request(QString::fromLatin1(name),
                            BootstrapSite + QStringLiteral("/caches/") + list + QStringLiteral(".txt"));
    }
}

void TfrmMain::WebDataArrived(const QString& name, const QByteArray& body)
{
    if (!name.contains(QStringLiteral("cache")) || body.isEmpty())
        return;
    if (TFileUtils::SaveFileText(m_appPath + QStringLiteral("/Data/") + name + QStringLiteral(".net"), body) &&
        name == QStringLiteral("defaultwebcache"))
        m_options.Save(m_productKey);
}

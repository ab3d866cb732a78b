// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainmenus.h"

#include "platform/shortcutkey.h"

#include <QActionGroup>
#include <QMainWindow>
#include <QMenuBar>

// Every menu and item has its mnemonic (Alt+F opens File, then X chooses Exit); the captions
// read as they always did.
MainMenus::MainMenus(QMainWindow& window) : QObject(&window), m_bar(window.menuBar())
{
    QMenu* file = addMenu(QStringLiteral("mnuFile"), tr("&File"));
    m_connect = addItem(*file, QStringLiteral("mnuFileConnect"), tr("&Connect"), &MainMenus::ConnectChosen);
    m_connect->setEnabled(false);
    m_connectHost = addItem(*file, QStringLiteral("mnuFileConnectHost"), tr("Connect to &Host..."),
                            &MainMenus::ConnectHostChosen);
    m_connectHost->setEnabled(false);
    file->addSeparator();
    addItem(*file, QStringLiteral("mnuFileMinimize"), tr("&Minimize To Tray"), &MainMenus::MinimizeChosen);
    file->addSeparator();
    addItem(*file, QStringLiteral("mnuFileExit"), tr("E&xit"), &MainMenus::ExitChosen)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* view = addMenu(QStringLiteral("mnuView"), tr("&View"));
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    const struct {
        const char* name;
        QString text;
        Qt::Key key;
    } views[] = {{"mnuViewMedia", tr("&Music"), Qt::Key_1},
                 {"mnuViewSearch", tr("&Search"), Qt::Key_2},
                 {"mnuViewDownloads", tr("&Downloads"), Qt::Key_3}};
    for (int tag = 0; tag < 3; ++tag) {
        QAction* item = view->addAction(views[tag].text);
        item->setObjectName(QString::fromLatin1(views[tag].name));
        item->setCheckable(true);
        item->setData(tag);
        item->setShortcut(QKeySequence(Qt::CTRL | views[tag].key));
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, tag] { emit ViewChosen(tag); });
        m_views[tag] = item;
    }

    QMenu* extra = addMenu(QStringLiteral("mnuExtra"), tr("E&xtra"));
    addItem(*extra, QStringLiteral("mnuExtraLegalNotice"), tr("&Legal Notice..."),
            &MainMenus::LegalNoticeChosen);
    extra->addSeparator();
    addItem(*extra, QStringLiteral("mnuExtraOptions"), tr("&Control Panel..."),
            &MainMenus::ControlPanelChosen);

    QMenu* help = addMenu(QStringLiteral("mnuHelp"), tr("&Help"));
    addItem(*help, QStringLiteral("mnuHelpHome"), tr("H&ome..."), &MainMenus::HomeChosen);
    help->addSeparator();
    addItem(*help, QStringLiteral("mnuHelpHelp"), tr("&Help..."), &MainMenus::HelpChosen)
        ->setShortcut(QKeySequence(Qt::Key_F1));
    help->addSeparator();
    addItem(*help, QStringLiteral("mnuHelpAbout"), tr("&About..."), &MainMenus::AboutChosen);

    // F10 opens the first menu, as on the usual desktops, from wherever the focus is.
    AddShortcutKey(&window, {QKeySequence(Qt::Key_F10)}, Qt::WindowShortcut, this, [this] {
        m_bar->setActiveAction(m_bar->actions().constFirst());
    });

    m_popMain = new QMenu(&window);
    m_popMain->setObjectName(QStringLiteral("popMain"));
    addItem(*m_popMain, QStringLiteral("mnuPopMainShow"), tr("&Show Tavrin"), &MainMenus::TrayShowChosen);
    m_popMain->addSeparator();
    addItem(*m_popMain, QStringLiteral("mnuPopMainExit"), tr("E&xit Tavrin"), &MainMenus::TrayExitChosen);
}

QMenu* MainMenus::addMenu(const QString& name, const QString& text)
{
    QMenu* menu = m_bar->addMenu(text);
    menu->setObjectName(name);
    return menu;
}

QAction* MainMenus::addItem(QMenu& menu, const QString& name, const QString& text,
                            void (MainMenus::*chosen)())
{
    QAction* item = menu.addAction(text);
    item->setObjectName(name);
    connect(item, &QAction::triggered, this, chosen);
    return item;
}

void MainMenus::SetConnectItem(bool connect, bool enabled)
{
    m_connects = connect;
    m_connect->setText(connect ? tr("&Connect") : tr("&Disconnect"));
    m_connect->setEnabled(enabled);
}

void MainMenus::DisableConnectItem()
{
    m_connect->setEnabled(false);
}

void MainMenus::EngineStarted()
{
    m_connectHost->setEnabled(true);
}

void MainMenus::CheckView(MainView view)
{
    m_views[int(view) - int(MainView::Music)]->setChecked(true);
}

void MainMenus::UncheckViews()
{
    for (QAction* item : m_views)
        item->setChecked(false);
}

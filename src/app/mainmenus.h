// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/mainview.h"

#include <QObject>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

// The window's menu bar and the tray icon's menu. Each item carries the object name users and
// tests know it by ("mnuFileConnect", "mnuViewMedia", ...) and reports its choice as a signal;
// each has its mnemonic, and F10 opens the first menu.
class MainMenus final : public QObject {
    Q_OBJECT
public:
    explicit MainMenus(QMainWindow& window);

    // File > Connect reads "Connect" or "Disconnect"; it is disabled while either is under way.
    void SetConnectItem(bool connect, bool enabled);
    void DisableConnectItem();
    bool ConnectItemConnects() const { return m_connects; }
    // File > Connect to Host... waits for the engine.
    void EngineStarted();
    void CheckView(MainView view);
    void UncheckViews();
    QMenu* TrayMenu() const { return m_popMain; }

signals:
    void ConnectChosen();
    void ConnectHostChosen();
    void MinimizeChosen();
    void ExitChosen();
    // The View items, by their place: 0 Music, 1 Search, 2 Downloads.
    void ViewChosen(int tag);
    void LegalNoticeChosen();
    void ControlPanelChosen();
    void HomeChosen();
    void HelpChosen();
    void AboutChosen();
    void TrayShowChosen();
    void TrayExitChosen();

private:
    QMenu* addMenu(const QString& name, const QString& text);
    QAction* addItem(QMenu& menu, const QString& name, const QString& text, void (MainMenus::*chosen)());

    QMenuBar* m_bar;
    QAction* m_connect;
    QAction* m_connectHost;
    bool m_connects = true;
    QAction* m_views[3];
    QMenu* m_popMain;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class AlbumResultsTree;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QStackedWidget;
class QTableView;
class ResultsModel;

// The Search view's results: the list, its menu, and the box under it that lists the results
// hidden as spam too; in an Album search, the albums' tree in the list's place. What its commands do is the
// view's; the list says what is selected.
class ResultsList final : public QWidget {
    Q_OBJECT
public:
    // searchOpen says whether a search is open, so its results can be downloaded.
    explicit ResultsList(std::function<bool()> searchOpen, QWidget* parent = nullptr);

    ResultsModel& model() { return *m_model; }
    // The list, for the memory of its columns.
    QTableView* listView() const { return lvwResults; }
    AlbumResultsTree& albumTree() const { return *tvwAlbums; }
    // Shows the albums' tree, or the list.
    void setAlbumMode(bool albums);
    bool albumMode() const;
    // The selected rows, first to last.
    std::vector<int> selectedRows() const;
    void clearSelection();
    // The "ip:port" of a host offering a selected result, or empty (firewalled hosts).
    QString browsableHost() const;
    // The magnet links of the selected results whose SHA-1 is known, one a line, to the
    // clipboard.
    void copyMagnetLinks() const;
    void setShowHidden(bool show);
    // A line above the list that says whose files it holds ("Files of HOST"); empty hides it
    // again, for a search's results.
    void setTitle(const QString& title);

signals:
    // Double click, Enter, or the menu's Download.
    void downloadRequested();
    void copyMagnetRequested();
    void browseRequested();
    void spamRequested();
    void spamHostRequested();
    void notSpamRequested();
    void showHiddenToggled(bool show);
    void downloadAlbumRequested();
    void findMissingRequested();
    void keepSearchingAlbumRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenu();
    // Enables the menu's commands for the selection, then shows it.
    void popUp(const QPoint& at);

    std::function<bool()> m_searchOpen;
    ResultsModel* m_model;
    QTableView* lvwResults;
    AlbumResultsTree* tvwAlbums;
    QStackedWidget* m_pages;
    QCheckBox* chkShowHidden;
    QLabel* lblTitle;
    QMenu* popResults;
    QAction* mnuPopResultsDownload;
    QAction* mnuPopResultsCopyMagnet;
    QAction* mnuPopResultsBrowse;
    QAction* mnuPopResultsSpam;
    QAction* mnuPopResultsSpamHost;
    QAction* mnuPopResultsNotSpam;
};

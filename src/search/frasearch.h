// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/viewcommands.h"
#include "platform/viewframe.h"
#include "search/resultsmodel.h"
#include "search/spamlist.h"
#include "search/spamrules.h"

#include <QElapsedTimer>
#include <QSet>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;
class SearchHost;
class TOptions;

// The Search view: the entry panel with its three modes and histories, and the results list.
class TfraSearch final : public ViewFrame {
    Q_OBJECT
public:
    TfraSearch(SearchHost& host, TOptions& options, QWidget* parent = nullptr);

    void Initialize() override;
    void Finalize() override;
    // 0 new search, 1 download the selected results.
    void ToolCommand(int number) override;

    // Calls of the main window, as the connection and the engine's search events change.
    void ReloadHistory();
    void NetworkConnected();
    void NetworkDisconnected();
    void SearchPaused();
    void ResultReceived(int32_t searchId, int32_t resultId, const QString& fileName,
                        int32_t fileSize, int32_t hosts, const ResultExtras& extras = {});
    void ResultUpdated(int32_t searchId, int32_t resultId, int32_t hosts,
                       const QStringList& sources = {});

    // Commands of the entry panel and the results list.
    void StartSearch();
    void StopSearch();
    void EndSearch();
    void SearchMore();
    void NewSearch();
    void DownloadSelected();
    // Lists every file the host of the selected result shares, as a search of its own.
    void BrowseHost();
    // Remembers the selected results' files as spam (their SHA-1s, in Data/spam.dat) and hides
    // every result of those files. MarkHostsAsSpam marks every host offering them as well, and so
    // hides all that those hosts offer: only when the user asks for it.
    void MarkAsSpam();
    void MarkHostsAsSpam();
    // Takes back the marks that hide the selected hidden results (of their files and hosts) and
    // trusts their hosts for the rest of the session, so that no rule hides them again.
    void NotSpam();
    // Lists the results hidden as spam too, greyed, or keeps them out of the list again.
    void SetShowHidden(bool show);
    // Results of the current search hidden as spam, listed or not.
    int HiddenCount() const;
    void cmdSearchClick();
    void SetSearchMode(int mode);
    // Puts the keyboard into the entry box of the current search mode, its text selected.
    void FocusEntry();
    void SaveHistory();
    void AddToHistory(QComboBox* box, const QString& text);

    // Whether a file is in the music library already, by its SHA-1 urn (may be empty) or its
    // artist and title; given by the main window.
    using LibraryLookup =
        std::function<bool(const QString& sha1Urn, const QString& artist, const QString& title)>;
    void SetLibraryLookup(LibraryLookup lookup) { m_inLibrary = std::move(lookup); }
    // The status of a result already in the library.
    static inline const QString InLibraryStatus = QStringLiteral("In Library");
    // Takes the results already in the library out of the list, or puts them back, as the
    // option to hide them now says.
    void ApplyHideInLibrary();
    // The magnet links of the selected results whose SHA-1 is known, one a line, to the clipboard.
    void CopyMagnetLinks();

    // A name's artist and title: the file title split at its one dash; an empty artist when
    // the title holds no dash or more than one.
    static std::pair<QString, QString> SplitArtistTitle(const QString& name);

    int32_t CurrentSearchID = -1;
    int32_t SearchMode = 0;
    QString ArtistFilter;
    QString TitleFilter;

    QRadioButton* radSearchKeywords;
    QComboBox* cmbKeywords;
    QRadioButton* radSearchArtist;
    QComboBox* cmbArtists;
    QCheckBox* chkMatchArtist;
    QRadioButton* radSearchSong;
    QComboBox* cmbSongArtists;
    QLineEdit* txtSongTitle;
    QCheckBox* chkMatchSong;
    QPushButton* cmdSearch;
    QPushButton* cmdSearchMore;
    QTableView* lvwResults = nullptr;
    QMenu* popResults;
    QAction* mnuPopResultsDownload;
    QAction* mnuPopResultsCopyMagnet;
    QAction* mnuPopResultsBrowse;
    QAction* mnuPopResultsSpam;
    QAction* mnuPopResultsSpamHost;
    QAction* mnuPopResultsNotSpam;
    // Beside the count of results: lists the hidden ones too.
    QCheckBox* chkShowHidden = nullptr;

    ResultsModel& results() { return *m_results; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Colours the strip and the entry panel for the current theme.
    void paintPanels();
    QWidget* createEntryPanel();
    void createResultsList();
    void LoadHistory(QComboBox* box, const QString& file, const QString& prompt);
    void RunSearch(const QString& query);
    // Empties the list and forgets the results kept out of it (spam, already in the library).
    void emptyResults();
    bool acceptResult(const QString& artist, const QString& title) const;
    QString historyPath(const QString& file) const;
    // Lists an accepted result, or keeps it out of the list when it is spam.
    void admitResult(ResultRow row);
    // Why a result is hidden as spam; empty when it is not.
    QString spamReason(const ResultRow& row) const;
    // Judges every result of the search again, after a rule caught a host or a mark changed: a
    // result now spam leaves the list (or is greyed while hidden ones are shown), one no longer
    // spam comes back.
    void rejudge();
    // Marks the selected results' files, and their hosts too when asked.
    void markSelected(bool hosts);
    // The selected rows of the list.
    std::vector<int> selectedRows() const;
    // A hidden result that more hosts now offer may be listed after all.
    void updateHidden(int32_t searchId, int32_t resultId, int32_t hosts, const QStringList& sources);
    // Brings the hosts and sources of a result kept out of the list up to date; nullptr when
    // rows do not hold it.
    static ResultRow* updateKeptOut(std::vector<ResultRow>& rows, int32_t searchId, int32_t resultId,
                                    int32_t hosts, const QStringList& sources);
    void showResultCount();
    // The "ip:port" of a host offering the selected result, or empty (firewalled hosts).
    QString browsableHost() const;

    SearchHost& m_host;
    TOptions& m_options;
    ResultsModel* m_results;
    SpamList m_spamList{QString()};
    SpamRules m_spamRules;
    std::vector<ResultRow> m_hidden; // results of the current search hidden as spam, not listed
    bool m_showHidden = false;
    // Files marked as spam in this session that name no SHA-1 (so are not kept in spam.dat), and
    // files the user said are not spam; by SHA-1, or by name and size.
    QSet<QString> m_markedHere;
    QSet<QString> m_notSpam;
    QElapsedTimer m_sinceEvents;
    QWidget* m_strip = nullptr;
    QWidget* m_panel = nullptr;
    LibraryLookup m_inLibrary;
    // Results already in the library, kept out of the list while the option hides them.
    std::vector<ResultRow> m_hiddenInLibrary;
};

#pragma once

#include "platform/viewframe.h"
#include "search/resultsmodel.h"
#include "search/spamlist.h"
#include "search/spamrules.h"

#include <QElapsedTimer>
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
    // Remembers the selected results' SHA-1s (and a result's host when it is the only one) as
    // spam, and hides every result they mark.
    void MarkAsSpam();
    // Results of the current search hidden as spam.
    int HiddenCount() const { return int(m_hidden.size()); }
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
    QTableView* lvwResults;
    QMenu* popResults;
    QAction* mnuPopResultsDownload;
    QAction* mnuPopResultsCopyMagnet;
    QAction* mnuPopResultsBrowse;
    QAction* mnuPopResultsSpam;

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
    // Lists an accepted result, or keeps it hidden when it is spam.
    void admitResult(ResultRow row);
    bool isSpam(const ResultRow& row) const;
    // Moves the listed results now judged spam out of the list.
    void hideSpamRows();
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
    std::vector<ResultRow> m_hidden; // results of the current search hidden as spam
    QElapsedTimer m_sinceEvents;
    QWidget* m_strip = nullptr;
    QWidget* m_panel = nullptr;
    LibraryLookup m_inLibrary;
    // Results already in the library, kept out of the list while the option hides them.
    std::vector<ResultRow> m_hiddenInLibrary;
};

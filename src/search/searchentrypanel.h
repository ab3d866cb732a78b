// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "search/wish.h"

#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SearchHistory;

// The Search view's entry panel: keywords, an artist, an artist and a song title, or an artist
// and an album, each box with its prompt and history, and the Search and Search More buttons. It says what
// the user asked for and which results fit it; the view runs the search.
class SearchEntryPanel final : public QWidget {
    Q_OBJECT
public:
    enum Mode { Keywords = 0, Artist = 1, Song = 2, Album = 3 };

    explicit SearchEntryPanel(QWidget* parent = nullptr);
    ~SearchEntryPanel() override;

    int mode() const { return m_mode; }
    void setMode(int mode);
    // The query of the current mode, empty when the user entered none; notes the artist and
    // title the results must fit.
    QString takeQuery();
    QString artistFilter() const { return m_artistFilter; }
    QString titleFilter() const { return m_titleFilter; }
    QString albumFilter() const { return m_albumFilter; }
    // What the entry of the current mode asks for, as a wish to keep searching; nothing when the
    // user entered no search keys. Reads the boxes only: the current search's filters stay.
    std::optional<Wish> wishOfEntry() const;
    // Whether a result of this artist and title fits the search, in the keyword, artist or song
    // mode chosen now.
    bool accepts(const QString& artist, const QString& title) const;
    // Whether a result of this artist and album fits the album search: both as the artist mode
    // matches the artist, exactly or within.
    bool acceptsAlbum(const QString& artist, const QString& album) const;

    // Search becomes Stop Search while a search runs.
    void setRunning(bool running);
    void setSearchEnabled(bool enabled);
    void setSearchMoreEnabled(bool enabled);

    // Histories in dataFolder, and the prompts in the boxes.
    void reloadHistory(const QString& dataFolder);
    void saveHistory(const QString& dataFolder) const;
    // The query in the history of the current mode.
    void rememberQuery(const QString& query);
    // Empties the entry of the current mode and puts the keyboard there.
    void clearEntry();
    // Puts the keyboard into the entry box of the current mode, its text selected.
    void focusEntry();

signals:
    // The Search (or Stop Search) button was clicked.
    void searchClicked();
    // Enter in an entry box while Search is available.
    void searchRequested();
    void searchMoreClicked();
    void keepSearchingClicked();
    void wishlistClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The texts of the current mode's boxes: the query (empty when the keys are missing) and the
    // artist, title and album the results must fit.
    struct Entry {
        QString query;
        QString artist;
        QString title;
        QString album;
    };
    Entry readEntry() const;
    QComboBox* historyBox(const QString& name);
    // The history boxes, and the entry box of the current mode.
    QList<QComboBox*> historyBoxes() const;
    QComboBox* modeBox() const;
    // The text of a box, without the prompt it may still show.
    static QString entered(const QString& text, const QString& prompt);
    // Accessible names and descriptions of the controls.
    void describe();
    void layOut();
    // Enter while a box's history is offered searches what the box shows.
    bool takeOfferedEntry(QObject* watched);

    QRadioButton* radSearchKeywords;
    QComboBox* cmbKeywords;
    QRadioButton* radSearchArtist;
    QComboBox* cmbArtists;
    QCheckBox* chkMatchArtist;
    QRadioButton* radSearchSong;
    QComboBox* cmbSongArtists;
    QLineEdit* txtSongTitle;
    QCheckBox* chkMatchSong;
    QRadioButton* radSearchAlbum;
    QComboBox* cmbAlbumArtists;
    QComboBox* cmbAlbums;
    QCheckBox* chkMatchAlbum;
    QPushButton* cmdSearch;
    QPushButton* cmdSearchMore;
    QPushButton* cmdKeepSearching;
    QPushButton* cmdWishlist;
    std::unique_ptr<SearchHistory> m_history;
    int m_mode = Keywords;
    QString m_artistFilter;
    QString m_titleFilter;
    QString m_albumFilter;
};

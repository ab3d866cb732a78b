// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/searchentrypanel.h"

#include "common/stringutils.h"
#include "common/textcompare.h"
#include "platform/controltexts.h"
#include "search/searchhistory.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// These prompts are put into the boxes as real text by reloadHistory, cleared on focus-in by
// eventFilter, and read as empty by entered and readEntry. All of these must agree on the exact
// strings.
const QString kKeywordsPrompt = QStringLiteral("Enter keywords");
const QString kArtistPrompt = QStringLiteral("Enter artist name");
const QString kTitlePrompt = QStringLiteral("Enter song title");
const QString kAlbumPrompt = QStringLiteral("Enter album name");

// An empty part is never contained, so an empty filter rejects every name rather than accepting
// all. Both sides go through LowerAscii before the test.
bool contains(const QString& text, const QString& part)
{
    return !part.isEmpty() && LowerAscii(text).contains(LowerAscii(part));
}

bool isEnter(const QEvent* event)
{
    // Only key presses count, and both the main Return key and the keypad Enter key qualify.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

SearchEntryPanel::SearchEntryPanel(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(169);
    setMinimumHeight(303);

    // Sets a widget's object name and hands the widget back, so each control is created, named and
    // stored in one line.
    const auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    radSearchKeywords = named(new QRadioButton(tr("Keyword search"), this), "radSearchKeywords");
    cmbKeywords = historyBox(QStringLiteral("cmbKeywords"));
    radSearchArtist = named(new QRadioButton(tr("Artist search"), this), "radSearchArtist");
    cmbArtists = historyBox(QStringLiteral("cmbArtists"));
    chkMatchArtist = named(new QCheckBox(tr("Exact match"), this), "chkMatchArtist");
    radSearchSong = named(new QRadioButton(tr("Song search"), this), "radSearchSong");
    cmbSongArtists = historyBox(QStringLiteral("cmbSongArtists"));
    txtSongTitle = named(new QLineEdit(this), "txtSongTitle");
    chkMatchSong = named(new QCheckBox(tr("Exact match"), this), "chkMatchSong");
    radSearchAlbum = named(new QRadioButton(tr("Album search"), this), "radSearchAlbum");
    cmbAlbumArtists = historyBox(QStringLiteral("cmbAlbumArtists"));
    cmbAlbums = historyBox(QStringLiteral("cmbAlbums"));
    chkMatchAlbum = named(new QCheckBox(tr("Exact match"), this), "chkMatchAlbum");
    cmdSearch = named(new QPushButton(tr("Search"), this), "cmdSearch");
    cmdSearchMore = named(new QPushButton(tr("Search More"), this), "cmdSearchMore");
    cmdKeepSearching = named(new QPushButton(tr("Keep Searching"), this), "cmdKeepSearching");
    cmdWishlist = named(new QPushButton(tr("Wishlist..."), this), "cmdWishlist");
    // Search and Search More stay disabled until setSearchEnabled and setSearchMoreEnabled turn
    // them on.
    cmdSearch->setEnabled(false);
    cmdSearchMore->setEnabled(false);
    radSearchKeywords->setChecked(true);
    // describe reads every control's pointer, so it runs only after all of them exist.
    describe();
    // SearchHistory gets the five history boxes in the same order as historyBoxes lists them.
    m_history = std::make_unique<SearchHistory>(
        SearchHistory::Boxes{cmbKeywords, cmbArtists, cmbSongArtists, cmbAlbumArtists, cmbAlbums});

    // The group's ids are the mode numbers, so idClicked passes the mode straight to setMode.
    auto* modes = new QButtonGroup(this);
    modes->addButton(radSearchKeywords, Keywords);
    modes->addButton(radSearchArtist, Artist);
    modes->addButton(radSearchSong, Song);
    modes->addButton(radSearchAlbum, Album);
    connect(modes, &QButtonGroup::idClicked, this, &SearchEntryPanel::setMode);
    connect(cmdSearch, &QPushButton::clicked, this, &SearchEntryPanel::searchClicked);
    connect(cmdSearchMore, &QPushButton::clicked, this, &SearchEntryPanel::searchMoreClicked);
    connect(cmdKeepSearching, &QPushButton::clicked, this, &SearchEntryPanel::keepSearchingClicked);
    connect(cmdWishlist, &QPushButton::clicked, this, &SearchEntryPanel::wishlistClicked);
    // An editable combo box takes the focus and the keys for its line edit, so both are watched,
    // and so is the list of its history while it is offered (it takes the keys then).
    for (QComboBox* box : historyBoxes()) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
        box->completer()->popup()->installEventFilter(this);
    }
    // The song title is a plain line edit, so it is watched directly.
    txtSongTitle->installEventFilter(this);
    layOut();
    // setMode runs last, so the other modes' entries start disabled.
    setMode(Keywords);
}

SearchEntryPanel::~SearchEntryPanel() = default;

// An entry box whose history drops down, and is offered as a list below the box while typing:
// never completed into the box, so that Enter searches what was typed.
QComboBox* SearchEntryPanel::historyBox(const QString& name)
{
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    box->setEditable(true);
    // NoInsert keeps the box from adding typed text to its own list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(SearchHistory::Limit);
    // The completer shares the box's own model, so it offers the same history entries. It matches
    // them anywhere within an entry, ignoring case, as a popup list.
    auto* completer = new QCompleter(box->model(), box);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setMaxVisibleItems(SearchHistory::Limit);
    box->setCompleter(completer);
    return box;
}

void SearchEntryPanel::describe()
{
    // Names where a control has no caption of its own, or shares it with others; what each does
    // for tool tips and screen readers.
    DescribeControls({
        {radSearchKeywords, {}, tr("Search for files whose names hold the words you type")},
        {cmbKeywords, tr("Keywords"), tr("The words to search for; earlier searches drop down")},
        {radSearchArtist, {}, tr("Search for the songs of one artist")},
        {cmbArtists, tr("Artist"), tr("The artist whose songs to search for")},
        {chkMatchArtist, tr("Exact artist match"), tr("Only songs whose artist is exactly the one typed")},
        {radSearchSong, {}, tr("Search for one song by its artist and title")},
        {cmbSongArtists, tr("Song artist"), tr("The artist of the song to search for")},
        {txtSongTitle, tr("Song title"), tr("The title of the song to search for")},
        {chkMatchSong, tr("Exact song match"), tr("Only songs whose artist and title are exactly the ones typed")},
        {radSearchAlbum, {}, tr("Search for the songs of one album")},
        {cmbAlbumArtists, tr("Album artist"), tr("The artist of the album to search for")},
        {cmbAlbums, tr("Album"), tr("The name of the album to search for")},
        {chkMatchAlbum, tr("Exact album match"), tr("Only songs whose album is exactly the one typed")},
        {cmdSearch, {}, tr("Starts the search; while one runs, stops it")},
        {cmdSearchMore, {}, tr("Asks the network again for more results of this search")},
        {cmdKeepSearching, {},
         tr("Adds this search to the wishlist, which searches again now and then for what is not online today")},
        {cmdWishlist, {}, tr("Shows the wishlist: the searches kept going, what they found, and their state")},
    });
}

void SearchEntryPanel::layOut()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(radSearchKeywords);
    layout->addWidget(cmbKeywords);
    layout->addSpacing(8);
    layout->addWidget(radSearchArtist);
    layout->addWidget(cmbArtists);
    layout->addWidget(chkMatchArtist);
    layout->addSpacing(8);
    layout->addWidget(radSearchSong);
    layout->addWidget(cmbSongArtists);
    layout->addWidget(txtSongTitle);
    layout->addWidget(chkMatchSong);
    layout->addSpacing(8);
    layout->addWidget(radSearchAlbum);
    layout->addWidget(cmbAlbumArtists);
    layout->addWidget(cmbAlbums);
    layout->addWidget(chkMatchAlbum);
    layout->addStretch();
    layout->addWidget(cmdSearch);
    layout->addWidget(cmdSearchMore);
    layout->addSpacing(8);
    layout->addWidget(cmdKeepSearching);
    layout->addWidget(cmdWishlist);
}

void SearchEntryPanel::setMode(int mode)
{
    // m_mode drives readEntry, accepts, wishOfEntry and modeBox. Only the chosen mode's entries
    // and its exact-match box stay enabled.
    m_mode = mode;
    cmbKeywords->setEnabled(mode == Keywords);
    cmbArtists->setEnabled(mode == Artist);
    chkMatchArtist->setEnabled(mode == Artist);
    cmbSongArtists->setEnabled(mode == Song);
    txtSongTitle->setEnabled(mode == Song);
    chkMatchSong->setEnabled(mode == Song);
    cmbAlbumArtists->setEnabled(mode == Album);
    cmbAlbums->setEnabled(mode == Album);
    chkMatchAlbum->setEnabled(mode == Album);
}

QList<QComboBox*> SearchEntryPanel::historyBoxes() const
{
    return {cmbKeywords, cmbArtists, cmbSongArtists, cmbAlbumArtists, cmbAlbums};
}

QComboBox* SearchEntryPanel::modeBox() const
{
    // The mode indexes these boxes, clamped to 0 to 3, so clearing and focusing in an Album search
    // start at the album's artist box.
    QComboBox* const boxes[] = {cmbKeywords, cmbArtists, cmbSongArtists, cmbAlbumArtists};
    return boxes[std::clamp(m_mode, 0, 3)];
}

QString SearchEntryPanel::entered(const QString& text, const QString& prompt)
{
    // Control characters are trimmed first. A text equal to its prompt counts as nothing typed, so
    // "Enter artist name" never becomes a query.
    const QString trimmed = TStringUtils::TrimControls(text);
    return trimmed == prompt ? QString() : trimmed;
}

SearchEntryPanel::Entry SearchEntryPanel::readEntry() const
{
    Entry entry;
    // An album search needs both parts: artist "X" and album "Y" give the query "X Y". If either
    // is empty the query is empty, but both parts are still returned for the filters.
    if (m_mode == Album) {
        entry.artist = entered(cmbAlbumArtists->currentText(), kArtistPrompt);
        entry.album = entered(cmbAlbums->currentText(), kAlbumPrompt);
        if (!entry.artist.isEmpty() && !entry.album.isEmpty())
            entry.query = entry.artist + QLatin1Char(' ') + entry.album;
        return entry;
    }
    if (m_mode == Keywords) {
        entry.query = entered(cmbKeywords->currentText(), kKeywordsPrompt);
        return entry;
    }
    // Artist and Song share the artist prompt, and the query is the artist alone. A Song search
    // empties the query when its title is empty or still the prompt, but keeps artist and title
    // for the filters.
    const QComboBox* box = m_mode == Artist ? cmbArtists : cmbSongArtists;
    entry.query = entered(box->currentText(), kArtistPrompt);
    entry.artist = entry.query;
    if (m_mode != Artist) {
        entry.title = TStringUtils::TrimControls(txtSongTitle->text());
        if (entry.title.isEmpty() || entry.title == kTitlePrompt)
            entry.query.clear();
    }
    return entry;
}

QString SearchEntryPanel::takeQuery()
{
    // The entry's parts become the filters that accepts, acceptsAlbum and rememberQuery read
    // later. Those methods therefore judge against the search last started, not against what the
    // boxes show now.
    const Entry entry = readEntry();
    m_artistFilter = entry.artist;
    m_titleFilter = entry.title;
    m_albumFilter = entry.album;
    return entry.query;
}

std::optional<Wish> SearchEntryPanel::wishOfEntry() const
{
    const Entry entry = readEntry();
    // An entry that would not search makes no wish. In every mode but Keywords the wish's text is
    // the artist.
    if (entry.query.isEmpty())
        return std::nullopt;
    Wish wish;
    wish.mode = m_mode;
    switch (m_mode) {
    case Keywords: wish.text = entry.query; break;
    case Artist: wish.text = entry.artist; wish.exact = chkMatchArtist->isChecked(); break;
    case Song:
        wish.text = entry.artist;
        wish.second = entry.title;
        wish.exact = chkMatchSong->isChecked();
        break;
    // Album, and any mode not listed, takes the artist and album with the album's exact-match box.
    default:
        wish.text = entry.artist;
        wish.second = entry.album;
        wish.exact = chkMatchAlbum->isChecked();
        break;
    }
    // A song or an album is what the user wants to have; an artist's or keywords' finds may be
    // many, so they are only announced until the user says otherwise.
    wish.download = m_mode == Song || m_mode == Album;
    return wish;
}

bool SearchEntryPanel::accepts(const QString& artist, const QString& title) const
{
    // A result without an artist is refused in every mode, Keywords included.
    if (artist.isEmpty())
        return false;
    switch (m_mode) {
    case Artist:
        return chkMatchArtist->isChecked() ? LowerAscii(artist) == LowerAscii(m_artistFilter)
                                           : contains(artist, m_artistFilter);
    case Song:
        return chkMatchSong->isChecked() ? LowerAscii(artist) == LowerAscii(m_artistFilter) &&
                                               LowerAscii(title) == LowerAscii(m_titleFilter)
                                         : contains(title, m_titleFilter);
    case Keywords:
        return true;
    // Album, and any mode not listed, accepts no single result here; albums are judged by
    // acceptsAlbum.
    default:
        return false;
    }
}

bool SearchEntryPanel::acceptsAlbum(const QString& artist, const QString& album) const
{
    if (m_mode != Album || artist.isEmpty() || album.isEmpty())
        return false;
    // Exact match compares both fields whole, ignoring ASCII case. Otherwise each filter need only
    // appear inside its field.
    if (chkMatchAlbum->isChecked())
        return LowerAscii(artist) == LowerAscii(m_artistFilter) &&
               LowerAscii(album) == LowerAscii(m_albumFilter);
    return contains(artist, m_artistFilter) && contains(album, m_albumFilter);
}

void SearchEntryPanel::setRunning(bool running)
{
    cmdSearch->setText(running ? tr("Stop Search") : tr("Search"));
}

void SearchEntryPanel::setSearchEnabled(bool enabled)
{
    cmdSearch->setEnabled(enabled);
}

void SearchEntryPanel::setSearchMoreEnabled(bool enabled)
{
    cmdSearchMore->setEnabled(enabled);
}

void SearchEntryPanel::reloadHistory(const QString& dataFolder)
{
    m_history->load(dataFolder);
    // After loading, each entry shows its prompt as text, which eventFilter clears when the entry
    // gets the focus.
    cmbKeywords->setEditText(kKeywordsPrompt);
    cmbArtists->setEditText(kArtistPrompt);
    cmbSongArtists->setEditText(kArtistPrompt);
    txtSongTitle->setText(kTitlePrompt);
    cmbAlbumArtists->setEditText(kArtistPrompt);
    cmbAlbums->setEditText(kAlbumPrompt);
}

void SearchEntryPanel::saveHistory(const QString& dataFolder) const
{
    m_history->save(dataFolder);
}

void SearchEntryPanel::rememberQuery(const QString& query)
{
    // An album search remembers the artist and album kept by takeQuery, not the query passed in.
    // The other modes pass the query with whether it was a keyword search.
    if (m_mode == Album)
        m_history->rememberAlbum(m_artistFilter, m_albumFilter);
    else
        m_history->remember(m_mode == Keywords, query);
}

void SearchEntryPanel::clearEntry()
{
    // Empties the current mode's entry; a Song search also clears its title and an Album search
    // its album name. The focus then goes to the first box.
    QComboBox* box = modeBox();
    box->setEditText(QString());
    if (box == cmbSongArtists)
        txtSongTitle->clear();
    if (box == cmbAlbumArtists)
        cmbAlbums->setEditText(QString());
    box->setFocus();
}

void SearchEntryPanel::focusEntry()
{
    QComboBox* box = modeBox();
    box->setFocus(Qt::ShortcutFocusReason);
    // Selecting all lets the next keystroke replace what the box holds.
    box->lineEdit()->selectAll();
}

bool SearchEntryPanel::takeOfferedEntry(QObject* watched)
{
    // Only a box's history list answers here; for any other object this returns false, so the
    // caller handles Enter itself.
    for (QComboBox* box : historyBoxes()) {
        QAbstractItemView* offered = box->completer()->popup();
        if (watched != offered)
            continue;
        const QModelIndex chosen = offered->currentIndex();
        // The highlighted entry is taken only when it is also selected; otherwise the typed text
        // stays. Either way the list is hidden.
        if (chosen.isValid() && offered->selectionModel()->isSelected(chosen))
            box->setEditText(chosen.data(box->completer()->completionRole()).toString());
        offered->hide();
        return true;
    }
    return false;
}

bool SearchEntryPanel::eventFilter(QObject* watched, QEvent* event)
{
    const bool enter = isEnter(event);
    // Enter while the history is offered searches what the box shows: what was typed, or the
    // entry the user moved to in the list.
    if (enter && takeOfferedEntry(watched)) {
        if (cmdSearch->isEnabled())
            emit searchRequested();
        // Enter is swallowed even while Search is disabled, so neither the list nor the box acts
        // on it.
        return true;
    }
    QLineEdit* entry = qobject_cast<QLineEdit*>(watched);
    // For a combo box, focus and keys are judged on its line edit, so the box and its edit reach
    // the same entry.
    if (auto* box = qobject_cast<QComboBox*>(watched))
        entry = box->lineEdit();
    if (entry && event->type() == QEvent::FocusIn) {
        const QString text = entry->text();
        // Focus-in clears only an exact prompt, leaving typed text alone, and the event still
        // passes on.
        if (text == kKeywordsPrompt || text == kArtistPrompt || text == kTitlePrompt || text == kAlbumPrompt)
            entry->clear();
    } else if (entry && enter) {
        // Enter in any watched entry asks for a search when Search is enabled. It is consumed
        // either way, so the box never inserts or completes on it.
        if (cmdSearch->isEnabled())
            emit searchRequested();
        return true;
    }
    // Every other event goes on to the base filter as usual.
    return QWidget::eventFilter(watched, event);
}

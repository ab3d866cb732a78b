// SPDX-License-Identifier: GPL-3.0-or-later
// The wishlist's parts: its file (every good line kept, every bad one kept aside), the pacing of
// its resends, the matching of results to wishes, and its choices among finds: each announced
// once, the best downloaded, a wish ending once the library holds its song.

#include "platform/searchhost.h"
#include "search/wishlist.h"
#include "search/wishlistfile.h"
#include "search/wishlistmodel.h"
#include "search/wishlistpanel.h"
#include "search/wishmatcher.h"
#include "search/wishscheduler.h"
#include "support/childnamed.h"
#include "support/testfolder.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <map>

namespace {

// Builds a song wish with download turned on. Every other field keeps the default Wish gives it,
// so tests that need a filter, a state or a last run set it afterwards.
Wish songWish(const QString& artist, const QString& title)
{
    Wish wish;
    wish.mode = Wish::Song;
    wish.text = artist;
    wish.second = title;
    wish.download = true;
    return wish;
}

// Gives an empty array when the file cannot be opened, so a missing aside file compares equal to
// an empty expectation instead of failing the test.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(WishlistFile, EveryFieldComesBackAsItWasWritten)
{
    // The artist holds non-ASCII letters, a comma, a tab and a percent sequence, and the title
    // holds commas. Encoding must escape each of them for the tab-split fields and the comma-split
    // lists to come back whole.
    Wish full = songWish(QStringLiteral("Ünïcode, Band\t%20"), QStringLiteral("Song, with, commas"));
    full.exact = true;
    full.minBitRate = 192;
    full.maxSize = 9 * 1024 * 1024;
    full.state = Wish::State::Paused;
    // A whole-second instant in UTC, so the equality check below is made on a value with no
    // milliseconds and no local zone in it.
    full.lastRun = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    full.found = 3;
    full.lastFound = QStringLiteral("Band - Song.mp3");
    // The two keys take the two forms that WishMatcher::seenKey gives: a lowercased SHA-1 URN, and
    // a lowercased "name|size" pair.
    full.seen = {QStringLiteral("urn:sha1:abcd"), QStringLiteral("band - song.mp3|123456")};
    Wish album;
    album.mode = Wish::Album;
    album.text = QStringLiteral("Glass Arcade");
    album.second = QStringLiteral("Harbour Lights");
    album.tracks = {QStringLiteral("Tide"), QStringLiteral("Pier, Part 2")};
    Wish keywords;
    keywords.text = QStringLiteral("live 1999");

    // Round trip in memory only: encode to bytes, then parse, with no file involved. Any line the
    // parser refuses would show up in badLines.
    const WishlistFile::Contents read = WishlistFile::parse(WishlistFile::encode({full, album, keywords}));
    ASSERT_TRUE(read.badLines.isEmpty());
    ASSERT_EQ(read.wishes.size(), 3u);
    const Wish& back = read.wishes[0];
    EXPECT_EQ(back.mode, Wish::Song);
    EXPECT_EQ(back.text, full.text);
    EXPECT_EQ(back.second, full.second);
    EXPECT_TRUE(back.exact);
    EXPECT_EQ(back.minBitRate, 192);
    EXPECT_EQ(back.maxSize, full.maxSize);
    EXPECT_TRUE(back.download);
    EXPECT_EQ(back.state, Wish::State::Paused);
    EXPECT_EQ(back.lastRun, full.lastRun);
    EXPECT_EQ(back.found, 3);
    EXPECT_EQ(back.lastFound, full.lastFound);
    EXPECT_EQ(back.seen, full.seen);
    EXPECT_EQ(read.wishes[1].tracks, album.tracks);
    // The keyword wish never ran, so its invalid lastRun must come back invalid rather than as
    // some zero instant, and its empty second field must stay empty.
    EXPECT_FALSE(read.wishes[2].lastRun.isValid());
    EXPECT_TRUE(read.wishes[2].second.isEmpty());
}

TEST(WishlistFile, LinesThatDoNotReadRightArePassedOver)
{
    // Starts from one valid encoded line split into its tab-separated fields. Each bad case below
    // changes a single field or the line's length, so the named fault is the only reason
    // decodeLine can refuse it.
    const QByteArray good = WishlistFile::encodeLine(songWish(QStringLiteral("A"), QStringLiteral("B")));
    QByteArrayList fields = good.split('\t');
    // Copies the fields on each call, so no case changes the fields another case is built from.
    const auto with = [&fields](int field, const QByteArray& value) {
        QByteArrayList changed = fields;
        changed[field] = value;
        return changed.join('\t');
    };
    // The "too many seen" line holds MaxSeen keys each ended by a comma plus one more, MaxSeen + 1
    // in all. "too long" adds MaxLine bytes to a valid line, so it is past MaxLine however short
    // the good part is. 4294967296 is 2^32, one more than an unsigned 32-bit value can hold.
    const std::map<std::string, QByteArray> bad{
        {"not a wish", "hello world"},
        {"a field short", fields.mid(0, fields.size() - 1).join('\t')},
        {"a field more", good + "\t"},
        {"another tag", with(0, "wash")},
        {"no such mode", with(1, "4")},
        {"a signed number", with(5, "+192")},
        {"a negative size", with(6, "-1")},
        {"a size past 32 bits", with(6, "4294967296")},
        {"a flag of 2", with(7, "2")},
        {"no such state", with(8, "3")},
        {"a song without its title", with(4, "")},
        {"no artist", with(3, "")},
        {"broken UTF-8", with(3, "%FF%FE")},
        {"an empty key among the seen", with(12, "a,,b")},
        {"too many seen", with(12, QByteArray("k,").repeated(Wish::MaxSeen) + "k")},
        {"too long", good + QByteArray(WishlistFile::MaxLine, 'x')},
    };
    for (const auto& [why, line] : bad)
        EXPECT_FALSE(WishlistFile::decodeLine(line).has_value()) << why;
    // A keyword wish encodes an empty second field, and a title placed there must be refused. This
    // mirrors the song case, which refuses an empty title.
    Wish keywords;
    keywords.text = QStringLiteral("words");
    QByteArrayList keywordFields = WishlistFile::encodeLine(keywords).split('\t');
    keywordFields[4] = "title";
    EXPECT_FALSE(WishlistFile::decodeLine(keywordFields.join('\t')).has_value()) << "keywords with a title";
    // The unchanged line must still decode, which shows that the refusals above come from the
    // changes and not from the base line.
    EXPECT_TRUE(WishlistFile::decodeLine(good).has_value());
}

TEST(WishlistFile, ADamagedFileLosesNoGoodLineAndKeepsTheBadOnesAside)
{
    TestFolder data;
    const QByteArray first = WishlistFile::encodeLine(songWish(QStringLiteral("One"), QStringLiteral("First")));
    const QByteArray second = WishlistFile::encodeLine(songWish(QStringLiteral("Two"), QStringLiteral("Second")));
    const QByteArray third = WishlistFile::encodeLine(songWish(QStringLiteral("Three"), QStringLiteral("Third")));
    const QByteArray garbage("\x01\x02 binary \xFF junk");
    // The first half of a good line with no line end after it, as an interrupted write would leave
    // at the end of the file.
    const QByteArray cut = third.left(third.size() / 2);
    // Line ends of every kind, an empty line, a damaged line between good ones, and the file cut
    // in the middle of its last line.
    data.write(WishlistFile::FileName, first + "\r\n" + garbage + "\n\n" + second + "\n" + third + "\r\n" + cut);

    WishlistFile file(data.path());
    const std::vector<Wish> wishes = file.load();
    ASSERT_EQ(wishes.size(), 3u);
    EXPECT_EQ(wishes[0].text, QStringLiteral("One"));
    EXPECT_EQ(wishes[1].text, QStringLiteral("Two"));
    EXPECT_EQ(wishes[2].text, QStringLiteral("Three"));
    // Bad lines go aside, each ended by a plain "\n" whatever ending it had. The empty line is
    // dropped and is not set aside.
    EXPECT_EQ(readAll(data.file(WishlistFile::AsideFileName)), garbage + "\n" + cut + "\n");

    // Saving the loaded wishes rewrites the list with only the good lines, each ended by "\n", so
    // the "\r\n" endings are gone.
    ASSERT_TRUE(file.save(wishes));
    EXPECT_EQ(readAll(data.file(WishlistFile::FileName)), first + "\n" + second + "\n" + third + "\n");
    // Read again, nothing more goes aside.
    WishlistFile(data.path()).load();
    EXPECT_EQ(readAll(data.file(WishlistFile::AsideFileName)), garbage + "\n" + cut + "\n");
}

TEST(WishlistFile, BadLinesThatCannotBeKeptAsideStayInTheList)
{
    TestFolder data;
    const QByteArray good = WishlistFile::encodeLine(songWish(QStringLiteral("One"), QStringLiteral("First")));
    data.write(WishlistFile::FileName, good + "\nbroken line\n");
    // A folder where the aside file would be: it cannot be written.
    ASSERT_TRUE(QDir(data.path()).mkdir(WishlistFile::AsideFileName));
    WishlistFile file(data.path());
    const std::vector<Wish> wishes = file.load();
    // Save must still succeed when the bad line could not be set aside. The list file then keeps
    // that line after the good one, so it is not lost.
    ASSERT_TRUE(file.save(wishes));
    EXPECT_EQ(readAll(data.file(WishlistFile::FileName)), good + "\nbroken line\n");
}

// The scheduler over a long run: every wish goes out, none more than once an interval, no two
// sends closer than a gap.
TEST(WishScheduler, SendsEachWishOnceAnIntervalAndSpreadsTheList)
{
    // One hour in milliseconds.
    const qint64 interval = 3600 * 1000;
    qint64 draw = 0;
    // A spread of draws over the jitter's whole range.
    WishScheduler scheduler(interval, [&draw](qint64 bound) { return (draw++ * 7919) % bound; });
    // With a one-hour interval the gap between sends is 300000 ms, a twelfth of the interval.
    ASSERT_EQ(scheduler.gapMilliseconds(), 300 * 1000);
    // Five identical wishes, with the last two paused and done, so only the first three are
    // expected to go out.
    std::vector<Wish> wishes(5, songWish(QStringLiteral("A"), QStringLiteral("B")));
    wishes[3].state = Wish::State::Paused;
    wishes[4].state = Wish::State::Done;
    QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QDateTime start = now;
    // Stays invalid until the first send, which is why the gap check is skipped that once.
    QDateTime lastSend;
    std::vector<std::vector<QDateTime>> sends(wishes.size());
    // Simulated time: each pass moves now forward by wait's answer, so six hours run without
    // sleeping. A pass that finds nothing due has still advanced the clock.
    while (start.msecsTo(now) < 6 * interval) {
        now = now.addMSecs(scheduler.wait(wishes, now, lastSend));
        const int due = scheduler.due(wishes, now);
        if (due < 0)
            continue;
        if (lastSend.isValid()) {
            EXPECT_GE(lastSend.msecsTo(now), scheduler.gapMilliseconds());
        }
        lastSend = now;
        // Stamps the send in lastRun, the field that the next due and wait calls see for this
        // wish.
        wishes[size_t(due)].lastRun = now;
        sends[size_t(due)].push_back(now);
    }
    for (size_t wish = 0; wish < 3; ++wish) {
        // Six simulated hours with at most one send an hour allow six sends per active wish. Only
        // five are required, leaving room for jitter to push the last one past the end.
        ASSERT_GE(sends[wish].size(), 5u) << wish;
        for (size_t i = 1; i < sends[wish].size(); ++i) {
            const qint64 apart = sends[wish][i - 1].msecsTo(sends[wish][i]);
            EXPECT_GE(apart, interval);
            // Late by no more than the jitter of a few gaps.
            EXPECT_LT(apart, interval + 3 * scheduler.gapMilliseconds());
        }
    }
    EXPECT_TRUE(sends[3].empty()) << "paused";
    EXPECT_TRUE(sends[4].empty()) << "done";
}

TEST(WishScheduler, TheWishWaitingLongestGoesFirst)
{
    // Jitter is always 0 here, so wait's answer and due's choice are exact.
    WishScheduler scheduler(3600 * 1000, [](qint64) { return 0; });
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    std::vector<Wish> wishes(3, songWish(QStringLiteral("A"), QStringLiteral("B")));
    wishes[0].lastRun = now.addSecs(-7200);
    wishes[1].lastRun = now.addSecs(-9000);
    wishes[2].lastRun = now.addSecs(-60);
    // Wishes 0 and 1 both ran over an hour ago, 7200 s and 9000 s. Wish 1 has waited longer, so it
    // is chosen.
    EXPECT_EQ(scheduler.due(wishes, now), 1);
    wishes[1].lastRun = QDateTime();
    // An invalid lastRun counts as never sent and outranks wish 0, which last ran 7200 s ago.
    EXPECT_EQ(scheduler.due(wishes, now), 1) << "never sent goes first";
    wishes[0].lastRun = now.addSecs(-60);
    wishes[1].lastRun = now.addSecs(-60);
    // All three ran 60 s ago, within the hour, so none is due and -1 comes back.
    EXPECT_EQ(scheduler.due(wishes, now), -1);
    // Next due an interval after its last send.
    EXPECT_EQ(scheduler.wait(wishes, now, now), (3600 - 60) * 1000);
}

TEST(WishMatcher, FitsAsTheSearchModesMatch)
{
    // One row per case: the wish's mode, text, second field and exact flag, then the find's file
    // name and tags, then whether fits must accept it.
    struct Case {
        const char* why;
        Wish::Mode mode;
        const char* text;
        const char* second;
        bool exact;
        const char* fileName;
        const char* artist;
        const char* title;
        const char* album;
        bool fits;
    };
    // Matching ignores letter case. Exact compares a whole field; otherwise the wished text may
    // sit anywhere within the field. Keywords must each appear in the file name. Song checks
    // artist and title, Album checks artist and album, and a find with no album never fits an
    // Album wish.
    const Case cases[] = {
        {"every keyword in the name", Wish::Keywords, "help beatles", "", false, "The_Beatles - Help.mp3", "", "", "", true},
        {"a keyword missing", Wish::Keywords, "help stones", "", false, "The Beatles - Help.mp3", "", "", "", false},
        {"artist within", Wish::Artist, "beat", "", false, "", "The Beatles", "Help", "", true},
        {"artist exact", Wish::Artist, "beat", "", true, "", "The Beatles", "Help", "", false},
        {"artist exact in any case", Wish::Artist, "the beatles", "", true, "", "The Beatles", "Help", "", true},
        {"song: title and artist within", Wish::Song, "beatles", "help", false, "", "The Beatles", "Help Me", "", true},
        {"song: another artist", Wish::Song, "stones", "help", false, "", "The Beatles", "Help", "", false},
        {"song exact", Wish::Song, "the beatles", "help", true, "", "The Beatles", "Help Me", "", false},
        {"album within", Wish::Album, "arcade", "harbour", false, "", "Glass Arcade", "Tide", "Harbour Lights", true},
        {"album exact", Wish::Album, "glass arcade", "harbour lights", true, "", "Glass Arcade", "Tide", "Harbour Lights", true},
        {"no album told", Wish::Album, "arcade", "harbour", false, "", "Glass Arcade", "Tide", "", false},
    };
    for (const Case& c : cases) {
        Wish wish;
        wish.mode = c.mode;
        wish.text = QString::fromUtf8(c.text);
        wish.second = QString::fromUtf8(c.second);
        wish.exact = c.exact;
        WishFind find;
        find.fileName = QString::fromUtf8(c.fileName);
        find.artist = QString::fromUtf8(c.artist);
        find.title = QString::fromUtf8(c.title);
        find.album = QString::fromUtf8(c.album);
        EXPECT_EQ(WishMatcher::fits(wish, find), c.fits) << c.why;
    }
}

TEST(WishMatcher, FiltersAndKeys)
{
    // The asserts show both filters are inclusive: 192 meets a 192 minimum, while 5000001 is one
    // byte past a 5000000 maximum.
    Wish wish = songWish(QStringLiteral("A"), QStringLiteral("B"));
    wish.minBitRate = 192;
    wish.maxSize = 5000000;
    WishFind find;
    find.size = 4000000;
    find.bitRate = 128;
    EXPECT_FALSE(WishMatcher::passesFilters(wish, find)) << "below the bit rate";
    find.bitRate = 192;
    EXPECT_TRUE(WishMatcher::passesFilters(wish, find));
    find.size = 5000001;
    EXPECT_FALSE(WishMatcher::passesFilters(wish, find)) << "too large";

    // With no SHA-1 URN, the key is the lowercased name and the size joined by "|". Once a URN is
    // present, it alone, lowercased, is the key, so copies under different names share one key.
    find.fileName = QStringLiteral("A - B.MP3");
    find.size = 1234;
    EXPECT_EQ(WishMatcher::seenKey(find), QStringLiteral("a - b.mp3|1234"));
    find.sha1Urn = QStringLiteral("urn:sha1:ABC");
    EXPECT_EQ(WishMatcher::seenKey(find), QStringLiteral("urn:sha1:abc"));

    // more is copied while find still has 192 kbit/s, then find is raised to 320. The first check
    // shows that host count outranks a higher bit rate; the second, with both at 2 hosts, falls
    // back to bit rate.
    WishFind more = find;
    more.hosts = 3;
    find.hosts = 2;
    find.bitRate = 320;
    EXPECT_TRUE(WishMatcher::better(more, find)) << "more hosts first";
    more.hosts = 2;
    EXPECT_TRUE(WishMatcher::better(find, more)) << "then the bit rate";
}

// What the wishlist asks of the window, recorded: searches and downloads.
class RecordingHost final : public SearchHost {
public:
    QString AppPath() const override { return {}; }
    void SetStatusText(int, const QString&) override {}
    void SetCaption(const QString&) override {}
    QAbstractButton* PlayButton() override { return nullptr; }
    // Records each query and hands out search ids counting up from 50, which is why the resend
    // test expects the wishlist to own search 50.
    int32_t SearchStart(const QString& query) override
    {
        started << query;
        return m_nextSearch++;
    }
    void SearchEnd(int32_t searchId) override { ended << searchId; }
    void SearchStop(int32_t) override {}
    void SearchContinue(int32_t) override {}
    int32_t SearchBrowse(const QString&) override { return -1; }
    void StartDownload(int32_t, int32_t) override {}
    // Records each download and returns 1000 plus the running count, so the first download gets
    // 1001.
    int32_t StartDownloadInto(int32_t searchId, int32_t resultId, const QString& folder) override
    {
        downloads.push_back({searchId, resultId, folder});
        return 1000 + int32_t(downloads.size());
    }
    void ShowLegalNoticeDialog() override {}
    // requeries is set only here; the fixture connects Wishlist::requeriesChanged to this method,
    // so the flag follows that signal.
    void SetRequeries(bool on) override { requeries = on; }

    struct Started {
        int32_t searchId;
        int32_t resultId;
        QString folder;
    };
    QStringList started;
    QList<int32_t> ended;
    std::vector<Started> downloads;
    bool requeries = false;

private:
    int32_t m_nextSearch = 50;
};

struct WishlistTest : ::testing::Test {
    TestFolder data;
    RecordingHost host;
    std::unique_ptr<Wishlist> wishlist;
    QStringList library; // "artist|title" of the songs the library holds

    // Each call builds a fresh Wishlist over the same data folder, destroying the previous one
    // through the unique_ptr. Calling it mid-test therefore acts as a restart that must read back
    // what was saved.
    void open()
    {
        wishlist = std::make_unique<Wishlist>(host);
        QObject::connect(wishlist.get(), &Wishlist::requeriesChanged, [this](bool on) { host.SetRequeries(on); });
        // The first argument is ignored. A song counts as held when "artist|title", both
        // lowercased, is in library, so library entries must be written in lowercase.
        wishlist->setLibraryLookup([this](const QString&, const QString& artist, const QString& title) {
            return library.contains(artist.toLower() + QLatin1Char('|') + title.toLower());
        });
        // The interval is one hour in milliseconds, so no test here sees a second resend of the
        // same wish.
        wishlist->load(data.path(), 3600 * 1000);
    }
    void SetUp() override { open(); }

    // A result of a search: "Artist - Title.mp3" of 200000 bytes.
    void result(int32_t searchId, int32_t resultId, const QString& name, int32_t hosts, int32_t bitRate,
                const QString& sha1)
    {
        ResultExtras extras;
        extras.sha1Urn = sha1;
        extras.bitRate = bitRate;
        // Every result gets the same 200000-byte size, so seen keys without a URN would differ
        // only by name.
        wishlist->resultReceived(searchId, resultId, name, 200000, hosts, extras);
    }
};

TEST_F(WishlistTest, TheBestOfSeveralFindsIsDownloadedAndEachFileAnnouncedOnce)
{
    Wish wish = songWish(QStringLiteral("Glass Arcade"), QStringLiteral("Low Tide"));
    // A 160 minimum puts result 1, at 128, below the filter, while results 2 and 3 pass.
    wish.minBitRate = 160;
    wishlist->add(wish);
    EXPECT_TRUE(host.requeries);
    QSignalSpy found(wishlist.get(), &Wishlist::found);
    // The user's own search brings three copies: one below the bit rate, two by host count.
    result(7, 1, QStringLiteral("Glass Arcade - Low Tide.mp3"), 9, 128, QStringLiteral("urn:sha1:LOW"));
    result(7, 2, QStringLiteral("Glass Arcade - Low Tide.mp3"), 2, 192, QStringLiteral("urn:sha1:AAA"));
    result(7, 3, QStringLiteral("Glass_Arcade - Low_Tide.mp3"), 5, 256, QStringLiteral("urn:sha1:BBB"));
    result(7, 4, QStringLiteral("Other Band - Low Tide.mp3"), 50, 320, QStringLiteral("urn:sha1:CCC"));
    // Fires the settle timer by hand, so the results gathered so far are judged at once without
    // waiting out the real delay.
    wishlist->tmrSettleTimer();
    ASSERT_EQ(found.size(), 1);
    // Result 3 wins on hosts, 5 against 2. Result 4 has more hosts but another artist, so it never
    // fits. The second argument of found carries the file name.
    EXPECT_EQ(found[0][1].toString(), QStringLiteral("Glass_Arcade - Low_Tide.mp3"));
    ASSERT_EQ(host.downloads.size(), 1u);
    EXPECT_EQ(host.downloads[0].resultId, 3);
    EXPECT_TRUE(host.downloads[0].folder.isEmpty());

    // Another host offers one of the same files: not announced again, nor after a restart.
    result(8, 1, QStringLiteral("Glass Arcade - Low Tide (copy).mp3"), 1, 192, QStringLiteral("urn:sha1:AAA"));
    wishlist->tmrSettleTimer();
    // No second announcement, although AAA was a fitting find of the first batch rather than the
    // one downloaded.
    EXPECT_EQ(found.size(), 1);
    // Restarts, so the seen keys must come back from the wishlist file.
    open();
    QSignalSpy foundAfter(wishlist.get(), &Wishlist::found);
    result(9, 1, QStringLiteral("Glass Arcade - Low Tide.mp3"), 4, 192, QStringLiteral("urn:sha1:BBB"));
    wishlist->tmrSettleTimer();
    EXPECT_EQ(foundAfter.size(), 0);
    // found counts announcements and is still 1 after the restart.
    EXPECT_EQ(wishlist->model().at(0).found, 1);
    // The one below the bit rate was never taken.
    result(9, 2, QStringLiteral("Glass Arcade - Low Tide.mp3"), 40, 128, QStringLiteral("urn:sha1:LOW"));
    wishlist->tmrSettleTimer();
    // The LOW copy now has 40 hosts but is still below the 160 minimum, so hosts cannot lift it
    // past the filter.
    EXPECT_EQ(foundAfter.size(), 0);
}

TEST_F(WishlistTest, AWishEndsWhenTheLibraryHoldsItsSong)
{
    Wish album;
    album.mode = Wish::Album;
    album.text = QStringLiteral("Glass Arcade");
    album.second = QStringLiteral("Harbour Lights");
    album.tracks = {QStringLiteral("Tide"), QStringLiteral("Pier")};
    // The album wish lists two tracks and ends only when the library holds each of them.
    wishlist->add(album);
    wishlist->add(songWish(QStringLiteral("Glass Arcade"), QStringLiteral("Pier")));
    ASSERT_TRUE(host.requeries);
    library << QStringLiteral("glass arcade|pier");
    wishlist->checkLibrary();
    EXPECT_EQ(wishlist->model().at(0).state, Wish::State::Active) << "one track is missing";
    // The song wish for the held track ends at once.
    EXPECT_EQ(wishlist->model().at(1).state, Wish::State::Done);
    library << QStringLiteral("glass arcade|tide");
    wishlist->checkLibrary();
    EXPECT_EQ(wishlist->model().at(0).state, Wish::State::Done);
    // With both wishes done, no active wish is left, so requeriesChanged(false) reaches the host.
    EXPECT_FALSE(host.requeries) << "nothing left to search again";
}

TEST_F(WishlistTest, ResendsOnlyWhileConnectedEachAsANewSearch)
{
    wishlist->add(songWish(QStringLiteral("Glass Arcade"), QStringLiteral("Low Tide")));
    // Before setConnected(true), the resend timer starts no search.
    wishlist->tmrResendTimer();
    EXPECT_TRUE(host.started.isEmpty()) << "not connected";
    wishlist->setConnected(true);
    wishlist->tmrResendTimer();
    // The song wish's query is its artist text alone, without the title.
    ASSERT_EQ(host.started, QStringList{QStringLiteral("Glass Arcade")});
    // 50 is the first id RecordingHost gives.
    EXPECT_TRUE(wishlist->owns(50));
    // Not again within the hour.
    wishlist->tmrResendTimer();
    EXPECT_EQ(host.started.size(), 1);
    // Paused, its search ends.
    wishlist->setPaused(0, true);
    // Pausing ends the running search with the host and drops the wishlist's ownership of it.
    EXPECT_EQ(host.ended, QList<int32_t>{50});
    EXPECT_FALSE(wishlist->owns(50));
}

TEST_F(WishlistTest, ThePanelEditsPausesAndRemovesWishesAndTheFileFollows)
{
    // Checked while it lives.
    new QAbstractItemModelTester(&wishlist->model(), QAbstractItemModelTester::FailureReportingMode::Fatal,
                                 &wishlist->model());
    wishlist->add(songWish(QStringLiteral("Glass Arcade"), QStringLiteral("Low Tide")));
    Wish keywords;
    keywords.text = QStringLiteral("live 1999");
    wishlist->add(keywords);
    WishlistPanel panel(*wishlist, nullptr);
    // The pause button below acts on row 0, the row shown.
    panel.showRow(0);
    auto* pause = childNamed<QPushButton>(&panel, QStringLiteral("cmdPauseWish"));
    pause->click();
    EXPECT_EQ(wishlist->model().at(0).state, Wish::State::Paused);
    // Once the wish is paused, the same button offers Resume.
    EXPECT_EQ(pause->text(), QStringLiteral("Resume"));

    // Edited in place: a filter, a flag, a text; what does not fit is refused.
    WishlistModel& model = wishlist->model();
    EXPECT_TRUE(model.setData(model.index(0, WishlistModel::BitRateColumn), 256, Qt::EditRole));
    // The size column takes megabytes: 12 is stored as 12 * BytesPerMegabyte bytes, as the reload
    // check shows.
    EXPECT_TRUE(model.setData(model.index(0, WishlistModel::SizeColumn), 12, Qt::EditRole));
    // The download flag is edited through CheckStateRole, not EditRole.
    EXPECT_TRUE(model.setData(model.index(0, WishlistModel::DownloadColumn), Qt::Unchecked, Qt::CheckStateRole));
    // The spaces around the title are trimmed; it reads back as "High Tide".
    EXPECT_TRUE(model.setData(model.index(0, WishlistModel::SecondColumn), QStringLiteral(" High Tide "), Qt::EditRole));
    // A text of only spaces is refused, since a wish needs its text.
    EXPECT_FALSE(model.setData(model.index(0, WishlistModel::TextColumn), QStringLiteral("  "), Qt::EditRole));
    EXPECT_FALSE(model.setData(model.index(1, WishlistModel::SecondColumn), QStringLiteral("x"), Qt::EditRole))
        << "a keyword wish has no title";
    // A non-number for the bit rate is refused, and the 256 set before stays, as the reload shows.
    EXPECT_FALSE(model.setData(model.index(0, WishlistModel::BitRateColumn), QStringLiteral("fast"), Qt::EditRole));

    panel.showRow(1);
    // Removes row 1, the keyword wish.
    childNamed<QPushButton>(&panel, QStringLiteral("cmdRemoveWish"))->click();
    ASSERT_EQ(model.rowCount(), 1);

    // As the list was left, so it is read again.
    open();
    ASSERT_EQ(wishlist->model().rowCount(), 1);
    const Wish& kept = wishlist->model().at(0);
    EXPECT_EQ(kept.state, Wish::State::Paused);
    EXPECT_EQ(kept.second, QStringLiteral("High Tide"));
    EXPECT_EQ(kept.minBitRate, 256);
    EXPECT_EQ(kept.maxSize, 12 * WishlistModel::BytesPerMegabyte);
    EXPECT_FALSE(kept.download);
    // The only wish left is paused, so the new wishlist reports no requeries.
    EXPECT_FALSE(host.requeries) << "no active wish left";
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// Spam: the rules that catch fake results without a mark, and the list of marks kept in Data/.
#include "search/spamlist.h"
#include "search/spamrules.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Tests the spam rules, which judge search hits from everything observed in a session, and the
// spam list, which keeps marked URNs and hosts in a file. The rule tests run scenarios through
// play: each query starts a numbered search, and each answer becomes a Hit that is observed. Only
// after all hits are observed is each verdict compared with the answer's spam flag, so a late hit
// can change the verdict on earlier ones. The list tests save and load the file, including damaged
// ones, and check how hashes and hosts combine into a mark.
const QString kUrnA = QStringLiteral("urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ");
// A second URN, left unmarked in the list tests.
const QString kUrnB = QStringLiteral("urn:sha1:ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
// Loopback hosts in host:port form; kSpammer is the one marked or trusted in the tests, kHonest is
// not.
const QString kSpammer = QStringLiteral("127.0.0.9:6346");
const QString kHonest = QStringLiteral("127.0.0.2:6346");

} // namespace

// Per the cases, a name echoes a query when it equals the trimmed query after case is folded,
// underscores become spaces, runs of spaces shrink, and the folder and extension are removed.
// Extra words or a missing dash break the echo, and an empty name with an empty query does not
// count.
TEST(SpamRules, QueryEchoNames)
{
    struct Case {
        const char* name;
        const char* query;
        bool echo;
    };
    const Case cases[] = {
        {"Band - Song.mp3", "band - song", true},
        {"BAND_-_SONG.MP3", "band - song", true},
        {"band  -   song.wma", " Band - Song ", true},
        {"some/folder\\Band - Song.mp3", "band - song", true},
        {"Band - Song (live).mp3", "band - song", false},
        {"Band - Song.mp3", "band song", false},
        {"Other - Tune.mp3", "band - song", false},
        {".mp3", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpamRules::echoesQuery(QString::fromUtf8(c.name), QString::fromUtf8(c.query)), c.echo)
            << c.name << " / " << c.query;
}

namespace {

// A SHA-1 URN made from a number, distinct by number.
QString urn(int n)
{
    // The digit at index 0 is A, so A acts as zero.
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QString text(32, QLatin1Char('A'));
    // n is written in base 32 from the last position leftward, and the rest stays A. For example,
    // n = 33 = 1 × 32 + 1 ends in BB. play maps sha1 0 to an empty URN instead of calling this.
    for (int at = 31; n > 0; --at, n /= 32)
        text[at] = QLatin1Char(digits[n % 32]);
    return QStringLiteral("urn:sha1:") + text;
}

// One host's answer to a search: a file's name, size and SHA-1 (0: none named), and whether it is
// spam that the rules must hide once everything was seen.
struct Answer {
    const char* host;
    const char* name;
    int32_t size;
    int sha1;
    bool spam;
    // Passed as the Hit's last field. The echo scenario with 3 shows that a higher count keeps an
    // echoing name from being caught.
    int32_t hostCount = 0;
};

// A query and the answers it gets, in arrival order.
struct Search {
    const char* query;
    std::vector<Answer> answers;
};

// what labels the scenario in failure messages through SCOPED_TRACE.
struct Scenario {
    const char* what;
    std::vector<Search> searches;
};

// Plays the searches in order, each answer a new result of its search, then judges every answer
// as the Search view does once all were seen.
void play(const Scenario& scenario)
{
    SCOPED_TRACE(scenario.what);
    SpamRules rules;
    // Hits are copied here together with their answers so that verdicts can be asked after the
    // last observation.
    std::vector<std::pair<SpamRules::Hit, const Answer*>> seen;
    // Search ids count from 1 in scenario order, and each Hit carries the id of its search.
    int32_t id = 0;
    for (const Search& search : scenario.searches) {
        rules.searchStarted(++id, QString::fromUtf8(search.query));
        for (const Answer& answer : search.answers) {
            // A host string may list several hosts separated by commas, as kBoth does.
            const QStringList hosts = QString::fromUtf8(answer.host).split(QLatin1Char(','));
            // An sha1 of 0 gives an empty URN, a hit without a hash.
            SpamRules::Hit hit{id,          QString::fromUtf8(answer.name),
                               answer.size, answer.sha1 ? urn(answer.sha1) : QString(),
                               hosts,       answer.hostCount};
            rules.observe(hit);
            seen.emplace_back(hit, &answer);
        }
    }
    // Verdicts are taken only now, so a file caught by its third name also counts as spam in the
    // searches where its first two names appeared.
    for (const auto& [hit, answer] : seen)
        EXPECT_EQ(rules.verdict(hit) != SpamRules::Clean, answer->spam)
            << "search " << hit.searchId << ": " << answer->name << " from " << answer->host;
}

const char* const kHost = "127.0.0.2:6346";
const char* const kOther = "127.0.0.3:6346";
const char* const kSpam = "127.0.0.9:6346";
// The spammer together with an honest host, so a hit from it has two hosts.
const char* const kBoth = "127.0.0.9:6346,127.0.0.2:6346";
// A host identifier that is not in address:port form.
const char* const kFirewalled = "0123456789abcdef0123456789abcdef";

} // namespace

// Ordinary hosts: none of their results may be hidden.
TEST(SpamRules, OrdinaryHostsAreNeverHidden)
{
    // Twelve songs of one album; three are 961,891 bytes each (one length, one bit rate), with
    // SHA-1s of their own.
    const Answer title{kHost, "Glass Arcade - Glass Arcade.mp3", 1203344, 1, false};
    // Wires, Blue Hour and Paper Moon share 961891 bytes but have SHA-1s of their own, so equal
    // sizes with distinct hashes from this host are not caught.
    const Answer wires{kHost, "Glass Arcade - Wires.mp3", 961891, 2, false};
    const Answer blueHour{kHost, "Glass Arcade - Blue Hour.mp3", 961891, 3, false};
    const Answer paperMoon{kHost, "Glass Arcade - Paper Moon.mp3", 961891, 4, false};
    const Answer nightTram{kHost, "Glass Arcade - Night Tram.mp3", 1450012, 5, false};
    const Answer longWay{kHost, "Glass Arcade - Long Way Down.mp3", 1302210, 6, false};
    const std::vector<Answer> album = {title,
                                       wires,
                                       blueHour,
                                       paperMoon,
                                       nightTram,
                                       longWay,
                                       {kHost, "Glass Arcade - Tin Roof.mp3", 1100400, 7, false},
                                       {kHost, "Glass Arcade - Lantern.mp3", 1000233, 8, false},
                                       {kHost, "Glass Arcade - Ferry.mp3", 1320981, 9, false}};
    // Every answer here is clean. The cases are repeated or case-variant queries, many searches
    // answered by one host, equal sizes in one search or across searches without hashes, and one
    // hash under several names from several hosts. They also cover one host holding a second name
    // for a file, echoing names from two hosts or known to more hosts, and a browse with an empty
    // query.
    const Scenario scenarios[] = {
        {"one host with an album answers eight searches, some of them alike",
         {{"glass arcade", album},
          {"Glass Arcade", {longWay}},
          {"glass  arcade", album},
          {"wires", {wires}},
          {"blue hour", {blueHour}},
          {"paper moon", {paperMoon}},
          {"night tram", {nightTram}},
          {"glass arcade", album}}},
        {"a host with a large library answering ten different searches",
         {{"rain", {{kHost, "Kettle - Rain.mp3", 3100001, 21, false}}},
          {"sun",
           {{kHost, "Kettle - Sun.mp3", 3200002, 22, false},
            {kOther, "Sun Choir - Sun.mp3", 4000000, 41, false}}},
          {"wind", {{kHost, "Moss - Wind.mp3", 3300003, 23, false}}},
          {"snow", {{kHost, "Moss - Snow.mp3", 3400004, 24, false}}},
          {"fog", {{kHost, "Lake - Fog.mp3", 3500005, 25, false}}},
          {"hail", {{kHost, "Lake - Hail.mp3", 3600006, 26, false}}},
          {"storm", {{kHost, "Pier - Storm.mp3", 3700007, 27, false}}},
          {"frost", {{kHost, "Pier - Frost.mp3", 3800008, 28, false}}},
          {"dew", {{kHost, "Reed - Dew.mp3", 3900009, 29, false}}},
          {"mist", {{kHost, "Reed - Mist.mp3", 4000010, 30, false}}}}},
        {"an album of equal-length tracks in one search",
         {{"tidewater",
           {{kHost, "Tidewater - One.mp3", 961891, 51, false},
            {kHost, "Tidewater - Two.mp3", 961891, 52, false},
            {kHost, "Tidewater - Six.mp3", 961891, 53, false},
            {kHost, "Tidewater - Ten.mp3", 961891, 54, false}}}}},
        {"equal-length tracks without SHA-1s, found by three different searches",
         {{"one", {{kHost, "Tidewater - One.mp3", 961891, 0, false}}},
          {"two", {{kHost, "Tidewater - Two.mp3", 961891, 0, false}}},
          {"six", {{kHost, "Tidewater - Six.mp3", 961891, 0, false}}}}},
        {"one song named in many ways by many hosts",
         {{"harbour lights", {{kHost, "Harbour Lights - Tidewater.mp3", 2000000, 61, false}}},
          {"tidewater", {{kOther, "harbour_lights_-_tidewater.mp3", 2000000, 61, false}}},
          {"harbour", {{kFirewalled, "01 Harbour Lights - Tidewater.mp3", 2000000, 61, false}}},
          {"lights", {{"127.0.0.4:6346", "Harbour Lights - Tidewater (album).mp3", 2000000, 61, false}}}}},
        {"a host keeping a copy of a song under a second name",
         {{"quiet orchard", {{kHost, "Quiet Orchard - Low Sun.mp3", 2100000, 71, false}}},
          {"low sun", {{kHost, "Quiet Orchard - Low Sun (copy).mp3", 2100000, 71, false}}},
          {"orchard", {{kHost, "Quiet Orchard - Low Sun.mp3", 2100000, 71, false}}}}},
        {"a song whose title is the query, from two hosts, or known to more than one",
         {{"band - song",
           {{kBoth, "Band - Song.mp3", 4200000, 81, false},
            {kHost, "Band - Song.mp3", 4300000, 82, false, 3}}}}},
        {"a host's list, browsed",
         {{"",
           {{kHost, "A - One.mp3", 961891, 0, false},
            {kHost, "A - Two.mp3", 961891, 0, false},
            {kHost, "A - Three.mp3", 961891, 0, false},
            {kHost, "A - Four.mp3", 961891, 0, false}}}}},
    };
    for (const Scenario& scenario : scenarios)
        play(scenario);
}

// The shapes spam takes: all must still be caught, and only they.
TEST(SpamRules, SpamIsCaught)
{
    // Caught here: an echo from its only host, with or without a hash, and one hash or one size
    // renamed after every query, from an address or a key host. Clean here: another query's extra
    // words, other hosts' files of the same size, the spammer's own differently hashed file, and a
    // file the spammer shares with an honest host.
    const Scenario scenarios[] = {
        {"the query echoed by its only host",
         {{"band - song",
           {{kHost, "Band - Song (remastered).mp3", 4000000, 1, false},
            {kSpam, "band - song.mp3", 4000001, 2, true},
            {kSpam, "BAND_-_SONG.MP3", 4000002, 0, true}}}}},
        {"one file named after every query",
         {{"glass arcade",
           {{kSpam, "Glass Arcade - Glass Arcade (club mix).mp3", 3333333, 9, true},
            {kHost, "Glass Arcade - Wires.mp3", 961891, 2, false}}},
          {"wires", {{kSpam, "Wires - Wires (club mix).mp3", 3333333, 9, true}}},
          {"blue hour",
           {{kSpam, "Blue Hour - Blue Hour (club mix).mp3", 3333333, 9, true},
            {kHost, "Glass Arcade - Blue Hour.mp3", 961891, 3, false}}},
          {"paper moon",
           {{kSpam, "Paper Moon - Paper Moon (club mix).mp3", 3333333, 9, true},
            {kSpam, "Paper Moon - B-Sides.mp3", 5000000, 10, false}}}}},
        {"one file named after every query by a firewalled host",
         {{"rain", {{kFirewalled, "Rain - Rain (HQ).mp3", 3000000, 11, true}}},
          {"snow", {{kFirewalled, "Snow - Snow (HQ).mp3", 3000000, 11, true}}},
          {"fog", {{kFirewalled, "Fog - Fog (HQ).mp3", 3000000, 11, true}}}}},
        {"one size named after every query, without a SHA-1",
         {{"rain", {{kSpam, "Rain - Rain (HQ).mp3", 3000000, 0, true}}},
          {"snow",
           {{kSpam, "Snow - Snow (HQ).mp3", 3000000, 0, true},
            {kHost, "Moss - Snow.mp3", 3000000, 0, false}}},
          {"fog", {{kSpam, "Fog - Fog (HQ).mp3", 3000000, 0, true}}},
          {"hail", {{kSpam, "Hail - Hail (HQ).mp3", 3000000, 0, true}}},
          {"rain", {{kSpam, "Rain - Rain (HD).mp3", 3000000, 0, true}}}}},
        {"the spammer's file offered by an honest host too is listed",
         {{"a", {{kSpam, "A - A (mix).mp3", 3000000, 12, true}}},
          {"b", {{kSpam, "B - B (mix).mp3", 3000000, 12, true}}},
          {"c", {{kSpam, "C - C (mix).mp3", 3000000, 12, true}}},
          {"d", {{kBoth, "D - D (mix).mp3", 3000000, 12, false}}}}},
    };
    for (const Scenario& scenario : scenarios)
        play(scenario);
}

TEST(SpamRules, CatchingSaysSoAndATrustedHostIsNotCaught)
{
    // observe returns true only for the hit that first makes a file caught. With one URN named
    // after four queries from one host, the third name is caught and reported, and the fourth is
    // caught without a report. Trusting the host keeps later hits clean, in the same search and in
    // new ones.
    SpamRules rules;
    const QStringList queries = {QStringLiteral("a - b"), QStringLiteral("c - d"), QStringLiteral("e - f"),
                                 QStringLiteral("g - h")};
    int32_t id = 0;
    for (const QString& query : queries) {
        rules.searchStarted(++id, query);
        // Each name is the query plus (remix), so none echoes its query, while all of them name
        // the same URN.
        const SpamRules::Hit spam{id, query + QStringLiteral(" (remix).mp3"), 3000000, urn(1), {kSpammer}};
        // The third name of one file catches it, and says so once.
        EXPECT_EQ(rules.observe(spam), id == 3) << "search " << id;
        EXPECT_EQ(rules.verdict(spam), id >= 3 ? SpamRules::OneFileManyNames : SpamRules::Clean);
    }
    rules.trustHost(kSpammer);
    const SpamRules::Hit again{id, QStringLiteral("x - y (remix).mp3"), 3000000, urn(1), {kSpammer}};
    EXPECT_FALSE(rules.observe(again));
    EXPECT_EQ(rules.verdict(again), SpamRules::Clean);
    rules.searchStarted(++id, QStringLiteral("i - j"));
    const SpamRules::Hit more{id, QStringLiteral("i - j (remix).mp3"), 3000000, urn(1), {kSpammer}};
    EXPECT_FALSE(rules.observe(more));
    EXPECT_EQ(rules.verdict(more), SpamRules::Clean) << "trusted for the session";
}

TEST(SpamList, MarksAreKeptAndADamagedFileGivesWhatReadsRight)
{
    // A list saved with two valid and two malformed marks loads back the valid ones. A mark saved
    // in lowercase is found by the uppercase URN, so URNs match without regard to case.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("spam.dat"));
    {
        SpamList list(path);
        list.load();
        list.markUrn(kUrnA.toLower());
        list.markHost(kSpammer);
        // The malformed marks do not make save fail.
        list.markUrn(QStringLiteral("urn:sha1:short"));
        list.markHost(QStringLiteral("not a host"));
        ASSERT_TRUE(list.save());
    }
    SpamList again(path);
    again.load();
    EXPECT_TRUE(again.hasUrn(kUrnA));
    EXPECT_TRUE(again.hasHost(kSpammer));
    EXPECT_FALSE(again.hasHost(kHonest));

    struct Case {
        const char* what;
        QByteArray body;
        bool urnA;
        bool spammer;
    };
    // Each body is loaded fresh. Unreadable lines are skipped, and a host line needs a full
    // address after host. A complete last line without a newline still counts, and a 1 MiB line (1
    // << 20 bytes) does not stop the line after it from loading.
    const std::vector<Case> cases = {
        {"no file", {}, false, false},
        {"binary junk", QByteArray("\x00\xff\x13urn:sha1:\x00\n\xfe", 15), false, false},
        {"a good line among bad ones",
         "garbage\n" + kUrnA.toUtf8() + "\r\nhost 999\nhost " + kSpammer.toUtf8() + "\n", true, true},
        {"cut in the middle", kUrnA.toUtf8() + "\nhost 127.0.", true, false},
        {"an endless line", QByteArray(1 << 20, 'x') + "\n" + kUrnA.toUtf8(), true, false},
    };
    for (const Case& c : cases) {
        // Removing the file first makes the no-file case load from a missing file, since an empty
        // body writes nothing.
        QFile::remove(path);
        if (!c.body.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.body);
        }
        SpamList list(path);
        list.load();
        EXPECT_EQ(list.hasUrn(kUrnA), c.urnA) << c.what;
        EXPECT_EQ(list.hasHost(kSpammer), c.spammer) << c.what;
    }
}

// A URN mark marks a result whatever its hosts. Without one, all the result's hosts must be
// marked, and an empty host list marks nothing. An empty URN leaves the hosts alone to decide.
TEST(SpamList, AResultIsMarkedByItsHashOrByAllItsHosts)
{
    QTemporaryDir dir;
    SpamList list(dir.filePath(QStringLiteral("spam.dat")));
    list.markUrn(kUrnA);
    list.markHost(kSpammer);
    EXPECT_TRUE(list.marks(kUrnA, {kHonest}));
    EXPECT_TRUE(list.marks(kUrnB, {kSpammer}));
    EXPECT_TRUE(list.marks(QString(), {kSpammer}));
    EXPECT_FALSE(list.marks(kUrnB, {kSpammer, kHonest}));
    EXPECT_FALSE(list.marks(kUrnB, {}));
}

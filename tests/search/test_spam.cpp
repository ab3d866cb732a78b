// Spam: the rules that catch fake results without a mark, and the list of marks kept in Data/.
#include "search/spamlist.h"
#include "search/spamrules.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kUrnA = QStringLiteral("urn:sha1:3I42H3S6NNFQ2MSVX7XZKYAYSCX5QBYJ");
const QString kUrnB = QStringLiteral("urn:sha1:ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
const QString kSpammer = QStringLiteral("127.0.0.9:6346");
const QString kHonest = QStringLiteral("127.0.0.2:6346");

} // namespace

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

TEST(SpamRules, JudgesTheCommonPatterns)
{
    using Hit = SpamRules::Hit;
    struct Step {
        const char* what;
        Hit hit;
        SpamRules::Verdict verdict;
    };
    SpamRules rules;
    rules.searchStarted(1, QStringLiteral("band - song"));
    const std::vector<Step> steps = {
        {"an honest hit",
         {1, QStringLiteral("Band - Song (remastered).mp3"), 4000000, {kHonest}},
         SpamRules::Clean},
        {"the query echoed",
         {1, QStringLiteral("band - song.mp3"), 4000000, {kSpammer}},
         SpamRules::QueryEcho},
        {"first name of a size",
         {1, QStringLiteral("Band - Song remix.mp3"), 3333333, {kSpammer}},
         SpamRules::Clean},
        {"second name, same size",
         {1, QStringLiteral("Band - Song live.mp3"), 3333333, {kSpammer}},
         SpamRules::Clean},
        {"third name, same size",
         {1, QStringLiteral("Band - Song HQ.mp3"), 3333333, {kSpammer}},
         SpamRules::SameSizeManyNames},
        {"the same size from another host too",
         {1, QStringLiteral("Band - Song HQ.mp3"), 3333333, {kSpammer, kHonest}},
         SpamRules::Clean},
        {"another size of the spammer",
         {1, QStringLiteral("Band - Songbook.mp3"), 5000000, {kSpammer}},
         SpamRules::Clean},
        {"the same name three times is one name",
         {1, QStringLiteral("Band - Tune.mp3"), 4100000, {kHonest}},
         SpamRules::Clean},
        {"", {1, QStringLiteral("band - tune.mp3"), 4100000, {kHonest}}, SpamRules::Clean},
        {"", {1, QStringLiteral("BAND - TUNE.mp3"), 4100000, {kHonest}}, SpamRules::Clean},
        {"the query echoed by two hosts is an honest name",
         {1, QStringLiteral("Band - Song.mp3"), 4200000, {kHonest, kSpammer}},
         SpamRules::Clean},
        {"", {1, QStringLiteral("Band - Song.mp3"), 4300000, {kHonest}, 3}, SpamRules::Clean},
        {"a search not started",
         {7, QStringLiteral("Band - Song.mp3"), 4000000, {kSpammer}},
         SpamRules::Clean},
    };
    for (const Step& step : steps) {
        rules.observe(step.hit);
        EXPECT_EQ(rules.verdict(step.hit), step.verdict)
            << step.what << " " << step.hit.fileName.toStdString();
    }
    // The earlier names of the caught size are judged again.
    EXPECT_EQ(rules.verdict(steps[2].hit), SpamRules::SameSizeManyNames);
}

TEST(SpamRules, AHostAnsweringEverySearch)
{
    SpamRules rules;
    const QStringList queries = {QStringLiteral("a - b"), QStringLiteral("c - d"), QStringLiteral("C - D"),
                                 QStringLiteral("e - f"), QStringLiteral("g - h"), QStringLiteral("i - j")};
    int32_t id = 0;
    bool caught = false;
    for (const QString& query : queries) {
        rules.searchStarted(++id, query);
        const SpamRules::Hit spam{id, QStringLiteral("Anything - Goes.mp3"), 1000000 + id, {kSpammer}};
        const SpamRules::Hit honest{id, query + QStringLiteral(" live.mp3"), 2000000, {kHonest}};
        if (id % 2)
            rules.observe(honest);
        caught = rules.observe(spam);
        // Asking "c - d" twice is one question: five different ones are needed.
        EXPECT_EQ(caught, id == 6) << "search " << id;
        EXPECT_EQ(rules.verdict(spam), id == 6 ? SpamRules::AnswersEverything : SpamRules::Clean);
        EXPECT_EQ(rules.verdict(honest), SpamRules::Clean);
    }
    const SpamRules::Hit shared{id, QStringLiteral("Band - Song.mp3"), 3000000, {kSpammer, kHonest}};
    rules.observe(shared);
    EXPECT_EQ(rules.verdict(shared), SpamRules::Clean) << "an honest host offers it too";
}

TEST(SpamList, MarksAreKeptAndADamagedFileGivesWhatReadsRight)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("spam.dat"));
    {
        SpamList list(path);
        list.load();
        list.markUrn(kUrnA.toLower());
        list.markHost(kSpammer);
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
    const std::vector<Case> cases = {
        {"no file", {}, false, false},
        {"binary junk", QByteArray("\x00\xff\x13urn:sha1:\x00\n\xfe", 15), false, false},
        {"a good line among bad ones",
         "garbage\n" + kUrnA.toUtf8() + "\r\nhost 999\nhost " + kSpammer.toUtf8() + "\n", true, true},
        {"cut in the middle", kUrnA.toUtf8() + "\nhost 127.0.", true, false},
        {"an endless line", QByteArray(1 << 20, 'x') + "\n" + kUrnA.toUtf8(), true, false},
    };
    for (const Case& c : cases) {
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

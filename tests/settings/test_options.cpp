// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/options.h"
#include "support/testfolder.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The store key passed to Load and Save. The fixture expects the store it names to land at
// TavrinTest/TavrinTest.ini under the redirected folder.
const QString kKey = QStringLiteral("Software\\TavrinTest");

// Points the per-user settings at a fresh folder for each test.
struct OptionsTest : ::testing::Test {
    TestFolder folder;
    QString iniPath;

    // Redirects user-scope INI settings into the test's own folder, so no test touches the real
    // user store and each one starts empty.
    void SetUp() override
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        iniPath = folder.file(QStringLiteral("TavrinTest/TavrinTest.ini"));
    }

    // Writes one value under the Options group through its own QSettings. That object writes the
    // value out when it is destroyed at the end of this call, so TOptions reads it from disk.
    void store(const QString& name, const QVariant& value)
    {
        QSettings settings(iniPath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Options/") + name, value);
    }

    // Reads back what Save wrote under the same group. An invalid QVariant means the key is
    // absent.
    QVariant stored(const QString& name)
    {
        QSettings settings(iniPath, QSettings::IniFormat);
        return settings.value(QStringLiteral("Options/") + name);
    }
};

// The downloads folder's default is the music folder the program gives, a stored one stays.
TEST_F(OptionsTest, MusicFolderIsTheDownloadsDefaultOnly)
{
    // The second constructor argument replaces only the downloads default, while PartialsPath
    // still derives from the first argument.
    TOptions fresh(QStringLiteral("/opt/tavrin"), QStringLiteral("/home/user/Music"));
    fresh.Load(kKey);
    EXPECT_EQ(fresh.DownloadsPath, QStringLiteral("/home/user/Music"));
    EXPECT_EQ(fresh.PartialsPath, QStringLiteral("/opt/tavrin/Partials"));

    store(QStringLiteral("DownloadsPath"), QStringLiteral("/srv/songs"));
    TOptions existing(QStringLiteral("/opt/tavrin"), QStringLiteral("/home/user/Music"));
    existing.Load(kKey);
    // A stored value wins over the music-folder default.
    EXPECT_EQ(existing.DownloadsPath, QStringLiteral("/srv/songs"));
}

TEST_F(OptionsTest, MissingStoreGivesDefaultsAndIsCreatedEmpty)
{
    // With one argument, the downloads default is "My Music" under the program folder.
    TOptions options(QStringLiteral("/opt/tavrin"));
    options.Load(kKey);
    EXPECT_EQ(options.MaxDownloads, 30);
    EXPECT_EQ(options.MaxKbpsDownloads, 1024);
    EXPECT_EQ(options.DownloadsPath, QStringLiteral("/opt/tavrin/My Music"));
    EXPECT_EQ(options.PartialsPath, QStringLiteral("/opt/tavrin/Partials"));
    EXPECT_FALSE(options.ClearCompleted);
    EXPECT_TRUE(options.UpdateCaches);
    EXPECT_TRUE(options.ShowLegalNotice);
    EXPECT_TRUE(options.UseSearchHistory);
    EXPECT_TRUE(options.AutoConnect);
    // Load creates the store file but writes no keys, so defaults reach the file only through
    // Save.
    ASSERT_TRUE(QFile::exists(iniPath));
    EXPECT_TRUE(QSettings(iniPath, QSettings::IniFormat).allKeys().isEmpty());
}

// Stored values are taken as they stand, even an empty path, a limit of 0 or one of 1000. A number
// read as a flag is true when nonzero, so 2 is true and 0 is false.
TEST_F(OptionsTest, StoredValuesAreUsedUnchecked)
{
    store(QStringLiteral("DownloadsPath"), QString());
    store(QStringLiteral("MaxDownloads"), 1000);
    store(QStringLiteral("MaxKbpsDownloads"), 0);
    store(QStringLiteral("AutoConnect"), 0);
    store(QStringLiteral("ClearCompleted"), 2);
    TOptions options(QStringLiteral("/opt/tavrin"));
    options.Load(kKey);
    EXPECT_EQ(options.DownloadsPath, QString());
    EXPECT_EQ(options.MaxDownloads, 1000);
    EXPECT_EQ(options.MaxKbpsDownloads, 0);
    EXPECT_FALSE(options.AutoConnect);
    EXPECT_TRUE(options.ClearCompleted);
}

TEST_F(OptionsTest, AnyNonZeroNumberIsTrueAndSavesAsOne)
{
    store(QStringLiteral("ShowLegalNotice"), 2);
    TOptions options(QStringLiteral("/opt/tavrin"));
    options.Load(kKey);
    EXPECT_TRUE(options.ShowLegalNotice);
    options.Save(kKey);
    // Written back as 1, not as the 2 that was read.
    EXPECT_EQ(stored(QStringLiteral("ShowLegalNotice")).toString(), QStringLiteral("1"));
}

TEST_F(OptionsTest, ValueOfTheWrongKindFallsBackToItsDefault)
{
    // "many" is not a number, 99999999999 does not fit a 32-bit int, and "yes please" is not a
    // number. Each one falls back to its own default alone.
    store(QStringLiteral("MaxDownloads"), QStringLiteral("many"));
    store(QStringLiteral("MaxKbpsDownloads"), QStringLiteral("99999999999"));
    store(QStringLiteral("UpdateCaches"), QStringLiteral("yes please"));
    TOptions options(QStringLiteral("/opt/tavrin"));
    options.Load(kKey);
    EXPECT_EQ(options.MaxDownloads, 30);
    EXPECT_EQ(options.MaxKbpsDownloads, 1024);
    EXPECT_TRUE(options.UpdateCaches);
}

TEST_F(OptionsTest, SaveWritesAllNineValuesAndLoadsThemBack)
{
    TOptions options(QStringLiteral("/opt/tavrin"));
    options.Load(kKey);
    // A non-ASCII, quoted path and a negative count show that Save writes values as they stand and
    // Load reads them back unchanged.
    options.DownloadsPath = QStringLiteral("/home/u/Müsic \"quoted\"");
    options.MaxDownloads = -5;
    options.UseSearchHistory = false;
    options.Save(kKey);
    const char* names[] = {"UpdateCaches", "ShowLegalNotice", "UseSearchHistory",
                           "ClearCompleted", "AutoConnect", "DownloadsPath",
                           "PartialsPath", "MaxDownloads", "MaxKbpsDownloads"};
    for (const char* name : names)
        EXPECT_TRUE(stored(QString::fromLatin1(name)).isValid()) << name;

    // Loaded with another program folder, the stored PartialsPath is kept rather than rebuilt from
    // "/elsewhere".
    TOptions again(QStringLiteral("/elsewhere"));
    again.Load(kKey);
    EXPECT_EQ(again.DownloadsPath, options.DownloadsPath);
    EXPECT_EQ(again.PartialsPath, QStringLiteral("/opt/tavrin/Partials"));
    EXPECT_EQ(again.MaxDownloads, -5);
    EXPECT_FALSE(again.UseSearchHistory);
}

// Empty when the file cannot be opened, so a missing or unreadable file compares equal to empty
// content.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The defaults, as a missing store gives them, for the folder "/opt/tavrin"; the values named
// in except are not checked.
void expectDefaults(const TOptions& options, const char* except = "")
{
    // Names are separated by single spaces. An empty except splits into one empty name, which
    // matches no value, so every value is checked.
    const QStringList skip = QString::fromLatin1(except).split(QLatin1Char(' '));
    // A generic lambda, so each field is compared with an expected value of its own type.
    const auto check = [&skip](const char* name, auto actual, auto expected) {
        if (!skip.contains(QString::fromLatin1(name))) {
            EXPECT_EQ(actual, expected) << name;
        }
    };
    check("MaxDownloads", options.MaxDownloads, 30);
    check("MaxKbpsDownloads", options.MaxKbpsDownloads, 1024);
    check("DownloadsPath", options.DownloadsPath, QStringLiteral("/opt/tavrin/My Music"));
    check("PartialsPath", options.PartialsPath, QStringLiteral("/opt/tavrin/Partials"));
    check("ClearCompleted", options.ClearCompleted, false);
    check("UpdateCaches", options.UpdateCaches, true);
    check("ShowLegalNotice", options.ShowLegalNotice, true);
    check("UseSearchHistory", options.UseSearchHistory, true);
    check("AutoConnect", options.AutoConnect, true);
    check("ShareMusicFolder", options.ShareMusicFolder, true);
    check("MaxKbpsUploads", options.MaxKbpsUploads, 0);
    check("MaxUploads", options.MaxUploads, 4);
}

TEST_F(OptionsTest, SharingValuesRoundTripAndFallBackAlone)
{
    struct Case {
        QVariant share, kbps, uploads;
        bool wantShare;
        int32_t wantKbps, wantUploads;
    };
    // In the third row every value is of the wrong kind. Each falls back to its own default (true,
    // 0, 4) without disturbing the other two or the remaining defaults.
    const Case cases[] = {
        {0, 200, 7, false, 200, 7},
        {1, 0, 1, true, 0, 1},
        {QStringLiteral("off"), QStringLiteral("fast"), QStringLiteral("x"), true, 0, 4},
    };
    for (const Case& c : cases) {
        store(QStringLiteral("ShareMusicFolder"), c.share);
        store(QStringLiteral("MaxKbpsUploads"), c.kbps);
        store(QStringLiteral("MaxUploads"), c.uploads);
        TOptions options(QStringLiteral("/opt/tavrin"));
        options.Load(kKey);
        EXPECT_EQ(options.ShareMusicFolder, c.wantShare) << c.share.toString().toStdString();
        EXPECT_EQ(options.MaxKbpsUploads, c.wantKbps) << c.kbps.toString().toStdString();
        EXPECT_EQ(options.MaxUploads, c.wantUploads) << c.uploads.toString().toStdString();
        expectDefaults(options, "ShareMusicFolder MaxKbpsUploads MaxUploads");

        // After Save, the reloaded values equal the loaded ones, fallbacks included.
        options.Save(kKey);
        TOptions again(QStringLiteral("/opt/tavrin"));
        again.Load(kKey);
        EXPECT_EQ(again.ShareMusicFolder, c.wantShare);
        EXPECT_EQ(again.MaxKbpsUploads, c.wantKbps);
        EXPECT_EQ(again.MaxUploads, c.wantUploads);
    }
}

TEST_F(OptionsTest, UnusableStoreGivesTheDefaults)
{
    // A file where the settings folder should be: the store can be neither opened nor created.
    folder.write(QStringLiteral("TavrinTest"), "not a folder");
    TOptions options(QStringLiteral("/opt/tavrin"));
    options.Load(kKey);
    expectDefaults(options);
    options.Save(kKey); // cannot be written: reported, nothing else happens
    // The blocking file still holds its 12 bytes, so Save neither replaced it nor added to it.
    EXPECT_EQ(QFile(folder.file(QStringLiteral("TavrinTest"))).size(), 12);
}

TEST_F(OptionsTest, OneFormatErrorKeepsEveryReadableValue)
{
    // The group line has lost its closing bracket.
    folder.write(QStringLiteral("TavrinTest/TavrinTest.ini"),
                 "[Options\nMaxDownloads=7\nDownloadsPath=/music\n");
    TOptions options(QStringLiteral("/opt/tavrin"));
    options.Load(kKey);
    EXPECT_EQ(options.MaxDownloads, 7);
    EXPECT_EQ(options.DownloadsPath, QStringLiteral("/music"));
    expectDefaults(options, "MaxDownloads DownloadsPath");

    options.ClearCompleted = true;
    // The two readable values survive the save, and the rest are filled from memory, defaults such
    // as ShowLegalNotice included.
    options.Save(kKey);
    EXPECT_EQ(stored(QStringLiteral("MaxDownloads")).toInt(), 7);
    EXPECT_EQ(stored(QStringLiteral("ClearCompleted")).toInt(), 1);
    EXPECT_EQ(stored(QStringLiteral("ShowLegalNotice")).toInt(), 1);
    EXPECT_EQ(stored(QStringLiteral("DownloadsPath")).toString(), QStringLiteral("/music"));
}

TEST_F(OptionsTest, ReadOnlyFileIsLoadedAndLeftAlone)
{
    store(QStringLiteral("MaxDownloads"), 12);
    store(QStringLiteral("ShowLegalNotice"), 0);
    // The owner may only read the file.
    QFile::setPermissions(iniPath, QFile::ReadOwner | QFile::ReadUser);
    const QByteArray before = contents(iniPath);
    TOptions options(QStringLiteral("/opt/tavrin"));
    options.Load(kKey);
    EXPECT_EQ(options.MaxDownloads, 12);
    EXPECT_FALSE(options.ShowLegalNotice);
    expectDefaults(options, "MaxDownloads ShowLegalNotice");
    // Root bypasses file permissions, so the refused-save check is skipped; the load checks above
    // have already run.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files: the refused save is not tested here";
    options.MaxDownloads = 3;
    options.Save(kKey);
    // Two saves in a row must both leave the file byte for byte as it was.
    options.Save(kKey);
    EXPECT_EQ(contents(iniPath), before);
}

TEST_F(OptionsTest, UnreadableFileIsNeverOverwrittenWithDefaults)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file: an unreadable settings file needs another user";
    store(QStringLiteral("MaxDownloads"), 12);
    const QByteArray before = contents(iniPath);
    // Write-only, so Load cannot read the file and must give the defaults.
    QFile::setPermissions(iniPath, QFile::WriteOwner | QFile::WriteUser);
    TOptions options(QStringLiteral("/opt/tavrin"));
    options.Load(kKey);
    expectDefaults(options);
    // Save must not replace the store it could not read with defaults.
    options.Save(kKey);
    // Read permission is restored so that contents can compare the file.
    QFile::setPermissions(iniPath, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(contents(iniPath), before);
}

TEST_F(OptionsTest, LaterFlagsAreOnUntilTurnedOff)
{
    // Pointer-to-member pairs let one loop test each flag by its stored name and its field.
    const std::pair<const char*, bool TOptions::*> flags[] = {
        {"DesktopNotifications", &TOptions::DesktopNotifications},
        {"NowPlayingNotifications", &TOptions::NowPlayingNotifications},
        {"IncludeSubfolders", &TOptions::IncludeSubfolders},
        {"UseWebCaches", &TOptions::UseWebCaches},
    };
    // Each pass starts from the store the previous pass left, where earlier flags are already off;
    // only the current flag is checked.
    for (const auto& [name, flag] : flags) {
        SCOPED_TRACE(name);
        TOptions options(QStringLiteral("/opt/tavrin"));
        options.Load(kKey);
        EXPECT_TRUE(options.*flag);
        options.*flag = false;
        options.Save(kKey);
        // A flag that is off is stored as "0".
        EXPECT_EQ(stored(QString::fromLatin1(name)).toString(), QStringLiteral("0"));
        TOptions again(QStringLiteral("/opt/tavrin"));
        again.Load(kKey);
        EXPECT_FALSE(again.*flag);
    }
}

TEST_F(OptionsTest, HidingResultsInTheLibraryIsOffUntilTurnedOn)
{
    TOptions options(QStringLiteral("/opt/tavrin"));
    options.Load(kKey);
    // Off by default, unlike the flags tested above.
    EXPECT_FALSE(options.HideInLibrary);
    options.HideInLibrary = true;
    options.Save(kKey);
    EXPECT_EQ(stored(QStringLiteral("HideInLibrary")).toString(), QStringLiteral("1"));
    TOptions again(QStringLiteral("/opt/tavrin"));
    again.Load(kKey);
    EXPECT_TRUE(again.HideInLibrary);
}

} // namespace

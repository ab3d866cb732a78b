// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/installlayout.h"
#include "support/scopedenvironment.h"
#include "support/testfolder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A Data folder beside the program makes Prepare treat it as self-contained: Installed stays false
// and every path stays in the program's folder.
TEST(InstallLayout, DataBesideTheProgramKeepsEverythingThere)
{
    TestFolder program, data;
    QDir(program.path()).mkdir(QStringLiteral("Data"));
    // XDG_DATA_HOME points at an empty folder while the test runs, so the last check can see that
    // Prepare wrote nothing there.
    const ScopedEnvironment home("XDG_DATA_HOME", data.path());
    const InstallLayout layout = InstallLayout::Prepare(program.path(), QStringLiteral("../lib/tavrin"));
    EXPECT_FALSE(layout.Installed);
    EXPECT_EQ(layout.AppPath, program.path());
    // The engine library lies beside the program, so the relative library path passed to Prepare
    // has no effect here.
    EXPECT_EQ(layout.EngineLibrary, program.file(QStringLiteral("libtavrin-gnutella.so")));
    EXPECT_TRUE(QDir(data.path()).isEmpty()) << "nothing is made in the data folder";
}

TEST(InstallLayout, InstalledProgramKeepsTheUsersDataInTheXdgDataFolder)
{
    TestFolder prefix, data;
    // With no Data folder beside bin, Prepare treats the program as installed.
    QDir(prefix.path()).mkpath(QStringLiteral("bin"));
    const ScopedEnvironment home("XDG_DATA_HOME", data.path());
    const InstallLayout layout =
        InstallLayout::Prepare(prefix.file(QStringLiteral("bin")), QStringLiteral("../lib/tavrin"));
    EXPECT_TRUE(layout.Installed);
    EXPECT_EQ(layout.AppPath, data.file(QStringLiteral("tavrin")));
    EXPECT_TRUE(QDir(data.file(QStringLiteral("tavrin/Data"))).exists());
    // The library path resolves against the program's folder: prefix/bin with ../lib/tavrin gives
    // prefix/lib/tavrin/libtavrin-gnutella.so.
    EXPECT_EQ(layout.EngineLibrary, prefix.file(QStringLiteral("lib/tavrin/libtavrin-gnutella.so")));
    EXPECT_FALSE(QDir(prefix.file(QStringLiteral("bin/Data"))).exists()) << "nothing beside the program";
}

// The music folder of a new profile: My Music beside a self-contained program; for an installed
// one the user's music folder (XDG_MUSIC_DIR), unless an earlier start made My Music already.
TEST(InstallLayout, MusicFolderOfANewProfile)
{
    TestFolder prefix, program, data, config;
    QDir(prefix.path()).mkpath(QStringLiteral("bin"));
    QDir(program.path()).mkdir(QStringLiteral("Data"));
    const QString tunes = config.file(QStringLiteral("Tunes"));
    // The xdg user-dirs file in XDG_CONFIG_HOME names config/Tunes as the music folder; Tunes need
    // not exist.
    config.write(QStringLiteral("user-dirs.dirs"), "XDG_MUSIC_DIR=\"" + QFile::encodeName(tunes) + "\"\n");
    const ScopedEnvironment home("XDG_DATA_HOME", data.path());
    const ScopedEnvironment dirs("XDG_CONFIG_HOME", config.path());

    EXPECT_EQ(InstallLayout::Prepare(program.path(), QStringLiteral("../lib/tavrin")).MusicFolder,
              program.file(QStringLiteral("My Music")));
    const QString installed = prefix.file(QStringLiteral("bin"));
    // With no My Music yet under the data folder, the installed program gets the XDG music folder.
    EXPECT_EQ(InstallLayout::Prepare(installed, QStringLiteral("../lib/tavrin")).MusicFolder, tunes);
    const QString earlier = data.file(QStringLiteral("tavrin/My Music"));
    // Making data/tavrin/My Music, as an earlier start would have, makes Prepare prefer it over
    // Tunes.
    QDir().mkpath(earlier);
    EXPECT_EQ(InstallLayout::Prepare(installed, QStringLiteral("../lib/tavrin")).MusicFolder, earlier)
        << "a profile from before keeps its folder";
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/jpegimage.h"
#include "platform/systemicons.h"
#include "platform/widgetdialogs.h"
#include "support/testfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(Jpeg, DecodesTheSplashAndRefusesDamage)
{
    QFile splash(QStringLiteral(":/splash.jpg"));
    ASSERT_TRUE(splash.open(QIODevice::ReadOnly));
    const QByteArray bytes = splash.readAll();
    EXPECT_EQ(DecodeJpeg(bytes).size(), QSize(344, 302));
    EXPECT_TRUE(DecodeJpeg("not a picture").isNull());
    EXPECT_TRUE(DecodeJpeg(QByteArray()).isNull());
    EXPECT_TRUE(DecodeJpeg(bytes.left(20)).isNull());
    // A picture cut short still shows what arrived.
    EXPECT_FALSE(DecodeJpeg(bytes.left(bytes.size() * 2 / 3)).isNull());
}

TEST(SystemIcons, SameKindSameIndex)
{
    TestFolder folder;
    SystemIcons icons;
    const int mp3 = icons.SystemIconIndex(QStringLiteral("Artist - Song.mp3"));
    EXPECT_GE(mp3, 0);
    EXPECT_EQ(icons.SystemIconIndex(QStringLiteral("other.MP3")), mp3);
    EXPECT_FALSE(icons.icon(mp3).isNull());
    const int dir = icons.SystemIconIndex(folder.path());
    EXPECT_GE(dir, 0);
    EXPECT_NE(dir, mp3);
    EXPECT_TRUE(icons.icon(-1).isNull());
    EXPECT_TRUE(icons.icon(1000).isNull());
}

TEST(SystemIcons, ANamesIconFollowsItsLastExtension)
{
    SystemIcons icons;
    const int mp3 = icons.IconIndexForName(QStringLiteral("Artist - Song.mp3"));
    const int text = icons.IconIndexForName(QStringLiteral("notes.txt"));
    const int none = icons.IconIndexForName(QStringLiteral("README"));
    ASSERT_NE(mp3, text);
    ASSERT_NE(mp3, none);
    // In turn, so that the answer kept for the last extension is changed and asked again.
    const std::pair<const char*, int> cases[] = {{"Other.MP3", mp3},          {"a.b.txt", text},
                                                 {"folder.mp3/README", none}, {"y.mp3", mp3},
                                                 {"folder.mp3\\README", none}, {"x.txt", text}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(icons.IconIndexForName(QString::fromLatin1(name)), expected) << name;
}

} // namespace

namespace {

// Runs the real folder chooser: once it shows, act on it; then anything still open (a refusal
// box, the chooser itself) is dismissed so the test never hangs on a modal window.
std::optional<QString> chooseFolderBy(const QString& start,
                                      const std::function<void(QFileDialog&)>& act)
{
    QTimer::singleShot(0, [act] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        // Armed first: acting may itself open a box that waits.
        QTimer::singleShot(500, [] {
            while (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
                QApplication::processEvents();
            }
        });
        act(*chooser);
    });
    return WidgetDialogs().chooseFolder(nullptr, QStringLiteral("Downloads Folder"), start);
}

TEST(FolderChooser, TypedFolderThatDoesNotExistIsReturned)
{
    TestFolder folder;
    const QString typed = folder.file(QStringLiteral("Not Yet"));
    const std::optional<QString> chosen = chooseFolderBy(folder.path(), [&](QFileDialog& dialog) {
        dialog.selectFile(typed);
        static_cast<QDialog&>(dialog).accept();
    });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(QDir::cleanPath(*chosen), typed);
    EXPECT_FALSE(QDir(typed).exists()) << "creating it is the caller's question";
}

TEST(FolderChooser, ExistingFolderAndCancel)
{
    TestFolder folder;
    QDir(folder.path()).mkdir(QStringLiteral("Music"));
    const QString existing = folder.file(QStringLiteral("Music"));
    const std::optional<QString> chosen = chooseFolderBy(folder.path(), [&](QFileDialog& dialog) {
        dialog.selectFile(existing);
        static_cast<QDialog&>(dialog).accept();
    });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(QDir::cleanPath(*chosen), existing);
    EXPECT_FALSE(chooseFolderBy(folder.path(), [](QFileDialog& dialog) { dialog.reject(); }));
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frmlegalnotice.h"
#include "support/childnamed.h"
#include "support/mainwindowfixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Legal notice checks on the main-window fixture, which supplies window, options, dialogs and
// appFolder; dialogs.shown records each dialog as "kind|title" text.
struct LegalNoticeTest : MainWindowFixture {
    bool savedShowLegalNotice()
    {
        // A fresh TOptions loaded from the same folder reads back what was saved to disk, not the
        // value *options holds in memory, so each test checks both.
        TOptions stored(appFolder.path());
        stored.Load(ProductKey);
        return stored.ShowLegalNotice;
    }
};

TEST_F(LegalNoticeTest, ClosedWithTheCloseBoxSavesTrue)
{
    // Starts false, and no script is queued, so the dialog ends without OK, as the close box ends
    // it; the reminder must come back on both in memory and on disk.
    options->ShowLegalNotice = false;
    window->ShowLegalNoticeDialog();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("modal|Legal Notice")});
    EXPECT_TRUE(options->ShowLegalNotice);
    EXPECT_TRUE(savedShowLegalNotice());
}

TEST_F(LegalNoticeTest, OkFollowsTheReminderBox)
{
    // okWith builds a script for the modal dialog: it checks the box starts clear, sets it to
    // ticked, and clicks OK. Ticked gives ShowLegalNotice false; clear gives true.
    const auto okWith = [](bool ticked) {
        return [ticked](QDialog& dialog) {
            auto& notice = static_cast<TfrmLegalNotice&>(dialog);
            EXPECT_FALSE(childNamed<QCheckBox>(&notice, QStringLiteral("chkDontRemind"))->isChecked())
                << "the box starts clear";
            childNamed<QCheckBox>(&notice, QStringLiteral("chkDontRemind"))->setChecked(ticked);
            childNamed<QPushButton>(&notice, QStringLiteral("cmdOK"))->click();
        };
    };
    dialogs.modalScripts.push_back(okWith(true));
    window->mnuExtraLegalNoticeClick();
    EXPECT_FALSE(options->ShowLegalNotice);
    EXPECT_FALSE(savedShowLegalNotice());

    // After the first run saved false, the box must still start clear, and OK with it clear turns
    // the reminder back on.
    dialogs.modalScripts.push_back(okWith(false));
    window->mnuExtraLegalNoticeClick();
    EXPECT_TRUE(options->ShowLegalNotice);
    EXPECT_TRUE(savedShowLegalNotice());
}

TEST_F(LegalNoticeTest, Texts)
{
    // Built directly, not through the menu, so its texts can be read without running it modally.
    TfrmLegalNotice notice(window.get(), *options);
    EXPECT_EQ(notice.windowTitle(), QStringLiteral("Legal Notice"));
    EXPECT_EQ(childNamed<QCheckBox>(&notice, QStringLiteral("chkDontRemind"))->text(),
              QStringLiteral("Don't remind me in the future"));
    EXPECT_EQ(childNamed<QPushButton>(&notice, QStringLiteral("cmdOK"))->text(), QStringLiteral("OK"));
    EXPECT_TRUE(childNamed<QLabel>(&notice, QStringLiteral("lblHeader03"))
                    ->text()
                    .startsWith(QStringLiteral("If you are not sure")));
}

} // namespace

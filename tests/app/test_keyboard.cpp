// SPDX-License-Identifier: GPL-3.0-or-later
// The window from the keyboard alone, as it runs: F10 and Alt with a menu's letter open the menus
// from anywhere (also from the filter box, which used to take Alt+X as an "x"), every menu item has
// its letter, and every control, list and column tells a screen reader its name and what it does.
#include "app/mainmenus.h"
#include "library/framedia.h"
#include "search/frasearch.h"
#include "search/searchentrypanel.h"
#include "settings/frmoptions.h"
#include "support/childnamed.h"
#include "support/mainwindowfixture.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct KeyboardTest : MainWindowFixture {
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        closeMenus();
        MainWindowFixture::TearDown();
    }

    static QString openMenu()
    {
        const QWidget* popup = QApplication::activePopupWidget();
        return popup ? popup->objectName() : QString();
    }
    void closeMenus()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // The menu bar lets go of the keyboard as Escape would have it.
        window->menuBar()->setActiveAction(nullptr);
    }
};

TEST_F(KeyboardTest, F10OpensTheFirstMenu)
{
    QLineEdit* filter = childNamed<QLineEdit>(&window->mediaView(), QStringLiteral("txtFilter"));
    filter->setFocus();
    QTest::keyClick(filter, Qt::Key_F10);
    EXPECT_EQ(openMenu(), QStringLiteral("mnuFile"));
    // The arrows go on to the next menu, as on any menu bar.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    EXPECT_EQ(openMenu(), QStringLiteral("mnuView"));
}

TEST_F(KeyboardTest, AltAndAMenusLetterOpensItEvenFromTheFilterBox)
{
    QLineEdit* filter = childNamed<QLineEdit>(&window->mediaView(), QStringLiteral("txtFilter"));
    const std::pair<Qt::Key, const char*> menus[] = {
        {Qt::Key_F, "mnuFile"}, {Qt::Key_V, "mnuView"}, {Qt::Key_X, "mnuExtra"}, {Qt::Key_H, "mnuHelp"}};
    for (const auto& [key, menu] : menus) {
        filter->setFocus();
        QTest::keyClick(filter, key, Qt::AltModifier);
        EXPECT_EQ(openMenu(), QLatin1String(menu));
        closeMenus();
    }
    EXPECT_TRUE(filter->text().isEmpty()) << filter->text().toStdString();
}

// A menu's letter, then the item's letter, chooses the item.
TEST_F(KeyboardTest, MnemonicsChooseItems)
{
    startEngine();
    struct Case {
        Qt::Key menu;
        Qt::Key item;
        const char* shown;
    };
    for (const Case& c : {Case{Qt::Key_H, Qt::Key_A, "information|About Tavrin|"},
                          Case{Qt::Key_X, Qt::Key_C, "modal|Control Panel"},
                          Case{Qt::Key_X, Qt::Key_L, "modal|Legal Notice"},
                          Case{Qt::Key_F, Qt::Key_H, "modal|Connect to Host"}}) {
        dialogs.shown.clear();
        QTest::keyClick(window.get(), c.menu, Qt::AltModifier);
        ASSERT_TRUE(QApplication::activePopupWidget()) << c.shown;
        QTest::keyClick(QApplication::activePopupWidget(), c.item);
        ASSERT_EQ(dialogs.shown.size(), 1) << c.shown;
        EXPECT_TRUE(dialogs.shown.front().startsWith(QLatin1String(c.shown))) << dialogs.shown.front().toStdString();
        closeMenus();
    }
    // The View menu's letters switch views.
    QTest::keyClick(window.get(), Qt::Key_V, Qt::AltModifier);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_D);
    EXPECT_TRUE(menuItem("mnuViewDownloads")->isChecked());
}

// Each item of each menu has a letter of its own within its menu, and the menus' letters differ.
TEST_F(KeyboardTest, EveryMenuAndItemHasItsOwnLetter)
{
    const auto letter = [](const QAction* action) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
        return mnemonic.isEmpty() ? QString() : mnemonic.toString();
    };
    QList<QMenu*> menus{childNamed<QMenu>(window.get(), QStringLiteral("popMain"))};
    QStringList barLetters;
    for (QAction* entry : window->menuBar()->actions()) {
        EXPECT_FALSE(letter(entry).isEmpty()) << entry->text().toStdString();
        EXPECT_FALSE(barLetters.contains(letter(entry))) << entry->text().toStdString();
        barLetters << letter(entry);
        menus << entry->menu();
    }
    for (const QMenu* menu : menus) {
        QStringList letters;
        for (const QAction* item : menu->actions()) {
            if (item->isSeparator())
                continue;
            EXPECT_FALSE(letter(item).isEmpty()) << item->text().toStdString();
            EXPECT_FALSE(letters.contains(letter(item))) << item->text().toStdString();
            letters << letter(item);
        }
    }
}

// The controls a user works with: buttons, boxes, sliders and lists, not the parts inside them
// (the line edit of a combo box speaks through its box).
QList<QWidget*> controlsOf(QWidget* root)
{
    QList<QWidget*> controls;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || widget->inherits("QMenu") || widget->inherits("QScrollBar"))
            continue;
        const QWidget* owner = widget->parentWidget();
        if (owner && (owner->inherits("QComboBox") || owner->inherits("QAbstractSpinBox")))
            continue;
        if (widget->focusPolicy() & Qt::TabFocus || widget->inherits("QAbstractButton") ||
            widget->inherits("QAbstractSlider"))
            controls << widget;
    }
    return controls;
}

// What a screen reader lacks: controls without a name or a description, and list columns
// without them, read through Qt's accessibility interfaces.
QStringList unexplained(QWidget* root)
{
    QStringList missing;
    for (QWidget* control : controlsOf(root)) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        const QString what = control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                              : control->objectName();
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            missing << what + QStringLiteral(": no name");
        if (!accessible || accessible->text(QAccessible::Description).trimmed().isEmpty())
            missing << what + QStringLiteral(": no description");
        if (!accessible || !qobject_cast<QAbstractItemView*>(control))
            continue;
        for (int i = 0; i < accessible->childCount(); ++i) {
            QAccessibleInterface* cell = accessible->child(i);
            if (!cell || cell->role() != QAccessible::ColumnHeader)
                continue;
            if (cell->text(QAccessible::Name).isEmpty())
                missing << what + QStringLiteral(": a column without a name");
            if (cell->text(QAccessible::Description).isEmpty())
                missing << what + QStringLiteral(": column ") + cell->text(QAccessible::Name) +
                               QStringLiteral(" without a description");
        }
    }
    return missing;
}

TEST_F(KeyboardTest, EveryControlListAndColumnHasANameAndADescription)
{
    for (int view = 0; view < 3; ++view) {
        window->mnuViewClick(view);
        EXPECT_EQ(unexplained(window.get()).join(QLatin1Char('\n')).toStdString(), "") << "view " << view;
    }
    window->searchView().SetSearchMode(SearchEntryPanel::Album);
    EXPECT_EQ(unexplained(window.get()).join(QLatin1Char('\n')).toStdString(), "") << "album search";

    TfrmOptions controlPanel(window.get(), appFolder.path());
    controlPanel.LoadOptions(*options);
    controlPanel.show();
    EXPECT_EQ(unexplained(&controlPanel).join(QLatin1Char('\n')).toStdString(), "") << "Control Panel";
}

// Tab goes through a view's controls in the order they are seen: top to bottom, left to right.
TEST_F(KeyboardTest, TabFollowsTheControlsAsTheyAreSeen)
{
    const auto chain = [](QWidget* first, int steps) {
        QStringList names;
        first->setFocus();
        for (int i = 0; i < steps; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus->parentWidget() && focus->parentWidget()->focusProxy() == focus)
                focus = focus->parentWidget();
            names << (focus ? focus->objectName() : QStringLiteral("(none)"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return names;
    };
    window->mnuViewClick(0);
    EXPECT_EQ(chain(childNamed<QWidget>(window.get(), QStringLiteral("txtFilter")), 3),
              (QStringList{"txtFilter", "lvwMedia", "memLyric"}));
    window->mnuViewClick(1);
    window->searchView().SetSearchMode(SearchEntryPanel::Keywords);
    EXPECT_EQ(chain(childNamed<QWidget>(window.get(), QStringLiteral("radSearchKeywords")), 6),
              (QStringList{"radSearchKeywords", "cmbKeywords", "cmdKeepSearching", "cmdWishlist", "lvwResults",
                           "chkShowHidden"}));
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "downloads/downloadsmodel.h"
#include "library/medialistmodel.h"
#include "platform/focusframestyle.h"
#include "platform/themecolours.h"
#include "search/frasearch.h"
#include "search/resultsmodel.h"
#include "support/mainwindowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QTest>
#include <memory>

namespace {

double contrast(const QColor& a, const QColor& b)
{
    // Thresholds below follow the usual contrast-ratio scale: 4.5 for text and 3.0 for the focus
    // frame.
    return ThemeColours::Contrast(a, b);
}

QPalette darkPalette()
{
    // Only these roles are set. All others keep QPalette's defaults.
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(45, 45, 48));
    palette.setColor(QPalette::WindowText, QColor(240, 240, 240));
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::AlternateBase, QColor(52, 56, 64));
    palette.setColor(QPalette::Text, QColor(235, 235, 235));
    palette.setColor(QPalette::Button, QColor(55, 55, 58));
    palette.setColor(QPalette::ButtonText, QColor(240, 240, 240));
    return palette;
}

// Each list's model with two rows, so the second one is striped.
std::vector<std::unique_ptr<QAbstractItemModel>> stripedModels()
{
    std::vector<std::unique_ptr<QAbstractItemModel>> models;
    auto results = std::make_unique<ResultsModel>(nullptr);
    auto downloads = std::make_unique<DownloadsModel>();
    auto media = std::make_unique<MediaListModel>(nullptr);
    // Two rows each, because only the second (odd) row gets a stripe.
    for (int i = 0; i < 2; ++i) {
        results->append(ResultRow());
        downloads->append(DownloadRow());
        media->append(MediaRow());
    }
    models.push_back(std::move(results));
    models.push_back(std::move(downloads));
    models.push_back(std::move(media));
    return models;
}

// Sets the application palette for one test and puts the style's own back afterwards.
struct ThemeTest : MainWindowFixture {
    void TearDown() override
    {
        // Restores the style's palette before the base TearDown, so the next test never starts
        // with a dark palette left over.
        QApplication::setPalette(QApplication::style()->standardPalette());
        MainWindowFixture::TearDown();
    }
};

TEST_F(ThemeTest, LightPalettesKeepTheStripeColour)
{
    // Set explicitly, so a palette left by the platform theme cannot change the light case.
    QApplication::setPalette(QApplication::style()->standardPalette());
    for (const auto& model : stripedModels()) {
        // The first row has no background at all, and the second is striped with the fixed light
        // colour (238, 250, 255).
        EXPECT_FALSE(model->index(0, 0).data(Qt::BackgroundRole).isValid());
        EXPECT_EQ(model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(),
                  QColor(238, 250, 255));
    }
}

TEST_F(ThemeTest, DarkPalettesStripeWithTheAlternateBase)
{
    const QPalette dark = darkPalette();
    QApplication::setPalette(dark);
    for (const auto& model : stripedModels()) {
        const QColor stripe = model->index(1, 0).data(Qt::BackgroundRole).value<QColor>();
        EXPECT_EQ(stripe, dark.color(QPalette::AlternateBase));
        // The stripe takes AlternateBase, and the theme's text on it must reach 4.5:1.
        EXPECT_GE(contrast(stripe, dark.color(QPalette::Text)), 4.5);
    }
}

// The search panel's painted areas stay readable under the theme's own text colour, also when
// the theme changes while the program runs.
TEST_F(ThemeTest, SearchPanelFollowsTheTheme)
{
    // Collects widgets that paint their own background and whose grandparent is the search view
    // itself, not deeper descendants.
    const auto paintedAreas = [this] {
        QList<QWidget*> areas;
        for (QWidget* child : window->searchView().findChildren<QWidget*>())
            if (child->autoFillBackground() && child->parentWidget() &&
                child->parentWidget()->parentWidget() == &window->searchView())
                areas << child;
        return areas;
    };
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::processEvents(); // the change reaches the widgets as a posted event
    QList<QColor> light;
    for (QWidget* area : paintedAreas())
        light << area->palette().color(QPalette::Window);
    // In the light palette at least one area keeps the fixed colour (214, 223, 247).
    EXPECT_TRUE(light.contains(QColor(214, 223, 247)));

    QApplication::setPalette(darkPalette());
    QApplication::processEvents();
    const QList<QWidget*> areas = paintedAreas();
    // Guards the loop below, which would otherwise pass with nothing checked.
    ASSERT_FALSE(areas.isEmpty());
    // Every button inside each area must keep 4.5:1 against that area's background in the dark
    // theme.
    for (QWidget* area : areas)
        for (QWidget* label : area->findChildren<QAbstractButton*>())
            EXPECT_GE(contrast(area->palette().color(QPalette::Window),
                               label->palette().color(QPalette::WindowText)),
                      4.5)
                << qPrintable(label->objectName());
}

// The focus frame stands out from windows and lists in light and dark themes, also where the
// theme's own highlight is too faint for it; and the style draws it around a focused box.
TEST_F(ThemeTest, FocusIsClearlyVisibleInLightAndDarkThemes)
{
    QPalette faintDark = darkPalette();
    // Both faint palettes give Highlight a colour close to the window, which the focus frame must
    // not simply reuse.
    faintDark.setColor(QPalette::Highlight, QColor(38, 52, 78));
    QPalette faintLight = QApplication::style()->standardPalette();
    faintLight.setColor(QPalette::Highlight, QColor(220, 232, 250));
    for (const QPalette& palette : {QApplication::style()->standardPalette(), darkPalette(), faintDark, faintLight}) {
        const QColor frame = ThemeColours::FocusFrame(palette);
        // The frame colour must reach 3:1 against both Window and Base in each of the four
        // palettes.
        EXPECT_GE(contrast(frame, palette.color(QPalette::Window)), 3.0) << qPrintable(frame.name());
        EXPECT_GE(contrast(frame, palette.color(QPalette::Base)), 3.0) << qPrintable(frame.name());
    }

    QApplication::setPalette(faintDark);
    // Declared before the box, so it is destroyed after the box that uses it.
    FocusFrameStyle style;
    QLineEdit box;
    box.setStyle(&style);
    box.resize(120, 26);
    box.show();
    QApplication::setActiveWindow(&box);
    box.setFocus();
    // Counts the pixels in row y = 1 whose RGB, ignoring alpha, equals the frame colour.
    const auto framePixels = [&box] {
        const QImage picture = box.grab().toImage();
        const QRgb frame = ThemeColours::FocusFrame(box.palette()).rgb();
        int count = 0;
        for (int x = 0; x < picture.width(); ++x)
            count += (picture.pixel(x, 1) & 0xffffff) == (frame & 0xffffff);
        return count;
    };
    // Focus changes take effect through events, so the count is taken only after the box reports
    // focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.hasFocus(); }));
    // With the box 120 wide, more than 60 frame-coloured pixels must appear while focused and
    // fewer than 60 once the focus is cleared.
    EXPECT_GT(framePixels(), box.width() / 2);
    box.clearFocus();
    EXPECT_LT(framePixels(), box.width() / 2) << "no frame without the focus";
}

} // namespace

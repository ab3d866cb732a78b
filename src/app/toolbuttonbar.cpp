// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/toolbuttonbar.h"

#include "app/speedbutton.h"
#include "platform/artwork.h"
#include "platform/viewcommands.h"

#include <QFrame>
#include <algorithm>

namespace {

constexpr int kCommandLeft = 345;
constexpr int kCommandStep = 42;
constexpr int kButtonTop = 3;
constexpr int kButtonGap = 3;
constexpr int kButtonSize = 39;
constexpr int kViewButtonWidth = 109;
// A command button's tag: its view's number times this, plus its command's number.
constexpr int kViewTagStep = 100;

using Glyph = Artwork::Glyph;

} // namespace

ToolButtonBar::ToolButtonBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlToolButtons"));
    setFixedHeight(45);
    addViewButton(MainView::Music, QStringLiteral("spdViewMedia"), tr("Music"),
                  tr("Manage and Play your Music Files"), int(Glyph::Music));
    addViewButton(MainView::Search, QStringLiteral("spdViewSearch"), tr("Search"),
                  tr("Search for Music Files"), int(Glyph::Search));
    addViewButton(MainView::Downloads, QStringLiteral("spdViewTransfers"), tr("Downloads"),
                  tr("Monitor your Downloads"), int(Glyph::Downloads));
    ViewButton(MainView::Music).setChecked(true);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("bvlToolButtons"));
    bevel->setFrameShape(QFrame::VLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(m_nextViewLeft, kButtonTop, 2, kButtonSize);
    m_commandLeft = std::max(kCommandLeft, bevel->geometry().right() + 1 + 4);

    // The one table of the command buttons: which view's command each one runs.
    struct Command {
        MainView view;
        int command;
        const char* name;
        QString hint;
        Glyph glyph;
    };
    const Command commands[] = {
        {MainView::Music, commandNumber(MediaCommand::PlayOrStop), "spdPlayFile", tr("Play Selected Files"),
         Glyph::Play},
        {MainView::Music, commandNumber(MediaCommand::Rename), "spdRenameFile", tr("Rename Selected File"),
         Glyph::Rename},
        {MainView::Music, commandNumber(MediaCommand::EditDetails), "spdEditDetails",
         tr("Edit MP3 Tag of Selected File"), Glyph::Details},
        {MainView::Music, commandNumber(MediaCommand::Delete), "spdDeleteFile", tr("Delete Selected Files"),
         Glyph::Delete},
        {MainView::Music, commandNumber(MediaCommand::Locate), "spdLocateMedia", tr("Locate Selected File"),
         Glyph::Locate},
        {MainView::Music, commandNumber(MediaCommand::Refresh), "spdRefreshMedia", tr("Refresh Music View"),
         Glyph::Refresh},
        {MainView::Search, commandNumber(SearchCommand::NewSearch), "spdClearSearch", tr("New Search"),
         Glyph::NewSearch},
        {MainView::Search, commandNumber(SearchCommand::DownloadSelected), "spdDownload",
         tr("Download Selected Search Results"), Glyph::Download},
        {MainView::Downloads, commandNumber(DownloadsCommand::Preview), "spdPreviewFile",
         tr("Preview Selected Download"), Glyph::Preview},
        {MainView::Downloads, commandNumber(DownloadsCommand::FindMoreHosts), "spdMoreSources",
         tr("Find More Hosts for Selected Downloads"), Glyph::MoreSources},
        {MainView::Downloads, commandNumber(DownloadsCommand::ClearFinished), "spdClearCompleted",
         tr("Clear Completed Downloads"), Glyph::ClearCompleted},
    };
    for (const Command& c : commands)
        addToolButton(c.view, c.command, QString::fromLatin1(c.name), c.hint, int(c.glyph));
}

TSpeedButton* ToolButtonBar::addToolButton(MainView view, int command, const QString& name,
                                           const QString& hint, int glyph)
{
    auto* button = new TSpeedButton(int(view) * kViewTagStep + command, this);
    button->setObjectName(name);
    button->setToolTip(hint);
    // A picture alone: its hint is what a screen reader says.
    button->setAccessibleName(hint);
    button->setIcon(Artwork::glyph(Glyph(glyph)));
    button->setIconSize(QSize(32, 32));
    button->setGeometry(m_commandLeft + command * kCommandStep, kButtonTop, kButtonSize, kButtonSize);
    connect(button, &QToolButton::clicked, this, [this, button] { emit ToolButtonClicked(button); });
    m_toolButtons.append(button);
    return button;
}

TSpeedButton* ToolButtonBar::addViewButton(MainView view, const QString& name, const QString& caption,
                                           const QString& hint, int glyph)
{
    auto* button = new TSpeedButton(int(view), this);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(Artwork::glyph(Glyph(glyph)));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    // A larger font widens the button rather than cutting its caption; the buttons after it move.
    const int width = std::max(kViewButtonWidth, button->sizeHint().width());
    button->setGeometry(m_nextViewLeft, kButtonTop, width, kButtonSize);
    m_nextViewLeft += width + kButtonGap;
    connect(button, &QToolButton::clicked, this, [this, button] { emit ViewButtonClicked(button); });
    m_viewButtons.append(button);
    return button;
}

void ToolButtonBar::ShowView(MainView view)
{
    for (TSpeedButton* button : std::as_const(m_toolButtons))
        button->setVisible(button->Tag / kViewTagStep == int(view));
}

MainView ToolButtonBar::ViewOf(const TSpeedButton& button)
{
    return MainView(button.Tag < kViewTagStep ? button.Tag : button.Tag / kViewTagStep);
}

int ToolButtonBar::CommandOf(const TSpeedButton& button)
{
    return button.Tag % kViewTagStep;
}

TSpeedButton& ToolButtonBar::ViewButton(MainView view) const
{
    return *m_viewButtons.at(int(view) - int(MainView::Music));
}

QAbstractButton& ToolButtonBar::PlayButton() const
{
    return *m_toolButtons.first();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/statuspanels.h"

#include <QLabel>
#include <QStatusBar>
#include <algorithm>

namespace {

constexpr int kPanelWidth = 150;

bool valid(int panel)
{
    return panel >= 0 && panel < StatusPanels::Count;
}

} // namespace

StatusPanels::StatusPanels(QStatusBar& bar) : QObject(&bar)
{
    bar.setFixedHeight(19 + 4);
    const QString texts[Count] = {tr(" Not Connected"), tr(" No Search in Progress"), tr(" Downloads: 0"),
                                  tr(" Music Files: 0")};
    for (int i = 0; i < Count; ++i) {
        m_panels[i] = new QLabel(texts[i], &bar);
        m_panels[i]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        if (i < Count - 1)
            m_panels[i]->setFixedWidth(kPanelWidth);
        bar.addWidget(m_panels[i], i < Count - 1 ? 0 : 1);
    }
}

void StatusPanels::SetText(int panel, const QString& text)
{
    if (!valid(panel))
        return;
    m_panels[panel]->setText(text);
    // The fixed panels keep their width unless a longer text (such as a count of hidden
    // results) would be cut.
    if (panel < Count - 1) {
        const int needed =
            m_panels[panel]->fontMetrics().horizontalAdvance(text) + 2 * m_panels[panel]->frameWidth() + 6;
        m_panels[panel]->setFixedWidth(std::max(kPanelWidth, needed));
    }
}

void StatusPanels::SetToolTip(int panel, const QString& tip)
{
    if (valid(panel))
        m_panels[panel]->setToolTip(tip);
}

QString StatusPanels::Text(int panel) const
{
    return valid(panel) ? m_panels[panel]->text() : QString();
}

QString StatusPanels::ToolTip(int panel) const
{
    return valid(panel) ? m_panels[panel]->toolTip() : QString();
}

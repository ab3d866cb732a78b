// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QStatusBar;

// The status bar's four panels: the connection, the search, the downloads and the music files.
// Each view writes only its own panel.
class StatusPanels final : public QObject {
    Q_OBJECT
public:
    static constexpr int Connection = 0;
    static constexpr int Count = 4;

    explicit StatusPanels(QStatusBar& bar);

    void SetText(int panel, const QString& text);
    void SetToolTip(int panel, const QString& tip);
    QString Text(int panel) const;
    QString ToolTip(int panel) const;

private:
    QLabel* m_panels[Count];
};

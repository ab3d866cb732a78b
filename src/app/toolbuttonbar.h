// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/mainview.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class TSpeedButton;

// The row above the views: a button per view, then the command buttons of the view shown, each
// view's at the same place. Buttons carry the object names users and tests know them by
// ("spdViewMedia", "spdPlayFile", ...).
class ToolButtonBar final : public QWidget {
    Q_OBJECT
public:
    explicit ToolButtonBar(QWidget* parent);

    // Shows the command buttons of view and checks its view button.
    void ShowView(MainView view);
    // The view a view button shows; the view and command number of a command button.
    static MainView ViewOf(const TSpeedButton& button);
    static int CommandOf(const TSpeedButton& button);
    TSpeedButton& ViewButton(MainView view) const;
    QAbstractButton& PlayButton() const;

signals:
    void ViewButtonClicked(TSpeedButton* button);
    void ToolButtonClicked(TSpeedButton* button);

private:
    TSpeedButton* addViewButton(MainView view, const QString& name, const QString& caption,
                                const QString& hint, int glyph);
    TSpeedButton* addToolButton(MainView view, int command, const QString& name, const QString& hint,
                                int glyph);

    QList<TSpeedButton*> m_viewButtons;
    QList<TSpeedButton*> m_toolButtons;
    // Where the next view button goes, and where the command buttons begin.
    int m_nextViewLeft = 3;
    int m_commandLeft = 0;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>

class QLabel;

// A line across the window for a message that neither a notification server nor a tray icon
// took, so that it is not lost; the next message replaces it, and its button closes it.
class WindowNotice final : public QFrame {
    Q_OBJECT
public:
    explicit WindowNotice(QWidget* parent);

    void ShowMessage(const QString& summary, const QString& body);

private:
    QLabel* lblNotice;
};

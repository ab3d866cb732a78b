// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/magnetlink.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

class Dialogs;
class QWidget;

// Takes the magnet links that second starts hand over. Links arriving within a short time form
// one batch, as when a page's links are clicked one after another or a script opens many; a
// batch of more than a handful is added only when the user says yes, with one question for the
// whole batch. The links taken are started a few at a time between the event loop's other work,
// so a long list never keeps the window or an ending program waiting.
class MagnetIntake final : public QObject {
    Q_OBJECT
public:
    using Start = std::function<void(const MagnetLink&)>;

    // More links than this at once are asked about first.
    static constexpr int AskAbove = 5;
    // A batch closes when no link came for this long, or this long after its first link.
    static constexpr int QuietMs = 400;
    static constexpr int LongestMs = 2000;
    // Links started in one turn of the event loop.
    static constexpr int StartsPerTurn = 10;
    // Links a batch holds at most while it waits; more are left out.
    static constexpr int MostPerBatch = 10000;

    MagnetIntake(Dialogs& dialogs, QWidget* window, Start start, QObject* parent = nullptr);

    // A second start's arguments; those that are not magnet links are left out.
    void Take(const QStringList& arguments);
    // The program ends: what is waiting is let go and nothing more is taken.
    void Stop();

private:
    void closeBatch();
    void startSome();

    Dialogs& m_dialogs;
    QWidget* m_window;
    Start m_start;
    QList<MagnetLink> m_batch;
    QList<MagnetLink> m_toStart;
    QTimer m_quiet;
    QTimer m_longest;
    QTimer m_starter;
    bool m_asking = false;
    bool m_stopped = false;
};

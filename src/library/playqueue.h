// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/playlist.h"

#include <QAbstractListModel>
#include <QList>
#include <QRandomGenerator>

enum class RepeatMode { Off, All, One };

// The running play list as the user sees it and changes it: one row per file, the song playing
// marked, rows moved, removed or cleared while it plays. It decides which row plays next: in
// order, or shuffled (each row once a round, in a random order), and with the list repeated or
// the playing song repeated. The row to play after the current one is chosen once and kept
// until the list or a mode changes, so the file the player prepares ahead is the one it plays.
class PlayQueue final : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PlayQueue(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count, const QModelIndex& destinationParent,
                  int destinationChild) override;

    // Replaces the list with these files, none of them played.
    void Start(const QStringList& paths);
    QString PathAt(int row) const;
    // The row playing, or -1.
    int PlayingRow() const { return m_playing; }
    // The row to play when the playing one ends, or -1 when the list ends there.
    int RowAfterEnd() const { return m_upcoming; }
    // The row a Next command goes to: as after an end, but repeating one song never holds it.
    int RowAfterSkip();
    // The row a Previous command goes to: the one played before (the first stays the first).
    int RowBefore() const;
    // The row starts playing; back: it is the one RowBefore gave.
    void PlayRow(int row, bool back = false);
    // The list ran out: nothing plays, and the next round starts again.
    void Finish();

    // Moves a row to stand before the row now at position to (the end for rowCount()).
    void MoveRow(int from, int to);
    void RemoveRows(QList<int> rows);
    // Empties the list but for the song playing.
    void ClearQueue();

    bool Shuffle() const { return m_shuffle; }
    void SetShuffle(bool on);
    RepeatMode Repeat() const { return m_repeat; }
    void SetRepeat(RepeatMode mode);
    // The row that plays before or after this one when the list plays in order, or -1.
    int Neighbour(int row, int step) const;

signals:
    // The row to play after the playing one changed.
    void UpcomingChanged();

private:
    // Carries the rows kept in memory (playing, played, history) through a change of the list;
    // where(row) gives a row's new place, or -1 when it went.
    template <typename Where> void remap(Where where);
    void chooseUpcoming();
    int pickShuffled(bool anyRound);
    void markPlaying(int row, int oldRow);

    // The files, in the order shown; its position is that of the row after the playing one.
    TPlayList m_list;
    QList<bool> m_played;
    // The rows played, the last one the playing one (a shuffled list goes back along it).
    QList<int> m_history;
    int m_playing = -1;
    int m_upcoming = -1;
    QString m_upcomingPath;
    bool m_shuffle = false;
    RepeatMode m_repeat = RepeatMode::Off;
    QRandomGenerator m_random;
};

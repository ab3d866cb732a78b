// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class MediaListModel;

// Answers whether a file is already in the music library: by its SHA-1, or by its artist and
// title, compared as the search compares them (letters A to Z in either case). Follows the
// library list, re-reading it at the first question after it changed.
class LibraryLookup final : public QObject {
    Q_OBJECT
public:
    explicit LibraryLookup(const MediaListModel& list, QObject* parent = nullptr);

    // sha1Urn may be empty, and so may artist or title: an empty one matches nothing.
    bool Contains(const QString& sha1Urn, const QString& artist, const QString& title) const;

private:
    void rebuild() const;
    static QString songKey(const QString& artist, const QString& title);

    const MediaListModel& m_list;
    mutable bool m_stale = true;
    mutable QSet<QString> m_urns;
    mutable QSet<QString> m_songs;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "library/librarylookup.h"

#include "common/sha1urn.h"
#include "common/textcompare.h"
#include "library/medialistmodel.h"

LibraryLookup::LibraryLookup(const MediaListModel& list, QObject* parent) : QObject(parent), m_list(list)
{
    // Each change only marks the sets stale; the next Contains rebuilds them once, however many
    // changes came before it.
    const auto stale = [this] { m_stale = true; };
    connect(&list, &QAbstractItemModel::modelReset, this, stale);
    connect(&list, &QAbstractItemModel::rowsInserted, this, stale);
    connect(&list, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(&list, &QAbstractItemModel::dataChanged, this, stale);
}

QString LibraryLookup::songKey(const QString& artist, const QString& title)
{
    if (artist.isEmpty() || title.isEmpty())
        return {};
    // The newline keeps the two parts apart, so "ab" with "c" and "a" with "bc" give different
    // keys; an empty artist or title gives no key and so matches nothing.
    return LowerAscii(artist) + QLatin1Char('\n') + LowerAscii(title);
}

void LibraryLookup::rebuild() const
{
    m_urns.clear();
    m_songs.clear();
    const MediaRows& rows = m_list.rows();
    for (size_t row = 0; row < rows.size(); ++row) {
        // Only hashed rows add an urn; a row not hashed yet can still match by artist and title.
        if (rows.hashed(row))
            m_urns.insert(rows.sha1(row));
        const QString key = songKey(rows.artist(row), rows.title(row));
        if (!key.isEmpty())
            m_songs.insert(key);
    }
    m_stale = false;
}

bool LibraryLookup::Contains(const QString& sha1Urn, const QString& artist, const QString& title) const
{
    if (m_stale)
        rebuild();
    // An urn that Normalized turns into an empty text skips the urn check, and artist and title
    // are still tried.
    const QString urn = Sha1Urn::Normalized(sha1Urn);
    if (!urn.isEmpty() && m_urns.contains(urn))
        return true;
    const QString key = songKey(artist, title);
    return !key.isEmpty() && m_songs.contains(key);
}

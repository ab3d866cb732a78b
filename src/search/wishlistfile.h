// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "search/wish.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <optional>
#include <vector>

// The wishlist in the Data folder: "wishlist.dat", one wish a line, its fields apart by tabs and
// its texts percent-encoded UTF-8. It is written whole and renamed into place, so a failed write
// leaves the last list. A line that does not read right is passed over and appended, as it was,
// to "wishlist.bad" beside it before the list is ever written again: never lost.
class WishlistFile final {
public:
    static const QString FileName;
    static const QString AsideFileName;
    // A line longer than this is not a wish of ours.
    static constexpr qsizetype MaxLine = 256 * 1024;

    struct Contents {
        std::vector<Wish> wishes;
        QByteArrayList badLines;
    };

    explicit WishlistFile(QString dataFolder);

    // The wishes of the file (none when there is no file); the lines that did not read right go
    // to the aside file first.
    std::vector<Wish> load();
    bool save(const std::vector<Wish>& wishes) const;

    // The bytes of a list, and a list from bytes (from anywhere: every field is checked).
    static QByteArray encode(const std::vector<Wish>& wishes);
    static Contents parse(const QByteArray& bytes);
    static QByteArray encodeLine(const Wish& wish);
    static std::optional<Wish> decodeLine(const QByteArray& line);

private:
    QString m_dataFolder;
    // Lines that did not read and could not be kept aside: they stay in the list's file.
    QByteArrayList m_unread;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "search/wish.h"

#include <QString>
#include <cstdint>

// A search result as a wish weighs it.
struct WishFind {
    QString fileName; // as the host named it
    QString artist;
    QString title;
    QString album;
    int32_t size = 0;
    int32_t hosts = 0;
    int32_t bitRate = 0; // kbit/s, 0 when unknown
    QString sha1Urn;
    int32_t searchId = -1;
    int32_t resultId = -1;
};

// Whether a result is what a wish looks for, whether it passes the wish's filters, which of two
// finds is the better, and by what key a find is seen once.
class WishMatcher final {
public:
    WishMatcher() = delete;

    // The wish's mode and texts, compared as the search compares them (letters A to Z in either
    // case): every keyword within the name; the artist within the artist (equal when exact); the
    // title within the title and the artist within the artist (both equal when exact); the album
    // and the artist likewise.
    static bool fits(const Wish& wish, const WishFind& find);
    // The lowest bit rate (a find that does not tell its bit rate is let through) and the largest
    // size.
    static bool passesFilters(const Wish& wish, const WishFind& find);
    // More hosts first, then the higher bit rate.
    static bool better(const WishFind& a, const WishFind& b);
    // The same file is seen once: by its SHA-1, else by its name and size.
    static QString seenKey(const WishFind& find);
};

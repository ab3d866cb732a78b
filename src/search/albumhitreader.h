// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "search/albumgrouping.h"
#include "search/resultsmodel.h"

// What a result tells of its album: the hit's metadata where the engine has it, else the shape
// of its file name; the artist and title likewise, the metadata first.
class AlbumHitReader final {
public:
    AlbumHitReader() = delete;
    // name: the result's file name with "_" turned into blanks.
    static AlbumHit read(const QString& name, int32_t searchId, int32_t resultId, int32_t hosts,
                         const ResultExtras& extras);
};

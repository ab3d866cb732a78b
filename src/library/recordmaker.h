// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/mediarecord.h"
#include "library/sharedtexts.h"

struct MediaFields;

// Makes records of the fields read, converting each recurring text once.
class RecordMaker final {
public:
    MediaRecord make(const MediaFields& fields);

private:
    SharedTexts m_folder{NameOf};
    SharedTexts m_artist, m_album, m_genre, m_year;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

// One record as SQLite holds it, its texts in UTF-8 where SQLite keeps them (a folder or file name
// as its bytes), valid only until the next record is read; a NULL text is a view of nothing.
struct MediaFields {
    std::string_view folder;
    std::string_view fileName;
    int32_t fileSize = 0;
    std::string_view title;
    std::string_view artist;
    std::string_view album;
    std::string_view genre;
    std::string_view year;
    int32_t quality = 0;
    int32_t seconds = 0;
    std::string_view sha1;
    int64_t hashedSize = 0;
    int64_t hashedTime = 0;
    int32_t track = 0;
    int32_t disc = 0;
};

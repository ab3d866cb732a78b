// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>
#include <vector>

class MediaRows;
struct FilledTrack;
struct HashedFile;

// The list rows of files whose hashes or track numbers came back, each with its file; a file no
// longer listed has none. Each file is first looked for on the row it was given; a file whose row
// moved since (a sort, a removal), or that never had one, is looked up among the rest in one walk
// over the list, by its name in UTF-8 as the list keeps it, without making a text for every row.
std::vector<std::pair<int, const HashedFile*>> FindHashedRows(const MediaRows& rows,
                                                              const std::vector<HashedFile>& files);
std::vector<std::pair<int, const FilledTrack*>> FindFilledRows(const MediaRows& rows,
                                                               const std::vector<FilledTrack>& files);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "library/libraryhasher.h"
#include "library/mediarows.h"
#include "library/mymediadb.h"
#include "library/searchkeys.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

// The list's rows, the filter's keys and the hasher's files of a folder's records, made from
// each record as it is read, straight from the texts SQLite holds.
class ListedMedia final : public MediaSink {
public:
    void Expect(size_t count) override;
    void Take(const MediaFields& fields) override;
    std::string_view Title(size_t at) const override { return rows.titleBytes(at); }
    std::string_view FileName(size_t at) const override { return rows.fileNameBytes(at); }
    // Puts the rows in the order given: row p becomes the one that was at order[p]. The keys
    // and the hasher's files keep the order read; each knows the list row it stands for.
    void OrderRows(const std::vector<uint32_t>& order);

    MediaRows rows;
    SearchKeys keys;
    std::vector<FolderFiles> hashing;

private:
    // The icon of a file name, looked up again only when its extension differs from the last.
    int iconOf(std::string_view fileName);

    std::string m_groupFolder;
    std::string m_lastExtension;
    int m_lastIcon = -1;
    bool m_iconKnown = false;
};

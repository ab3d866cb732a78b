#pragma once

#include "library/libraryhasher.h"
#include "library/medialistmodel.h"
#include "library/mymediadb.h"

#include <cstdint>
#include <vector>

// The list's row of a library record, its texts taken over.
MediaRow RowOf(MediaRecord record);

// The list's rows and the hasher's files of a folder's records, made from each record as it is
// read, in the order read.
class ListedMedia final : public MediaSink {
public:
    void Expect(size_t count) override;
    void Take(MediaRecord&& record) override;
    // Puts the rows in the order given, where they lie: row p becomes the one that was at
    // order[p]. The hasher's files keep the order read.
    void OrderRows(const std::vector<uint32_t>& order);

    std::vector<MediaRow> rows;
    std::vector<FolderFiles> hashing;
};

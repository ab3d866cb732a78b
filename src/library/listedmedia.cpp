#include "library/listedmedia.h"

#include "platform/systemicons.h"

MediaRow RowOf(MediaRecord r)
{
    const int icon = SystemIcons::shared().IconIndexForName(r.fFileName);
    return {std::move(r.fTitle),
            std::move(r.fArtist),
            std::move(r.fAlbum),
            std::move(r.fGenre),
            std::move(r.fYear),
            r.fQuality,
            r.fSeconds,
            r.fFileSize,
            std::move(r.fDirectory),
            std::move(r.fFileName),
            icon,
            std::move(r.fSha1)};
}

void ListedMedia::Expect(size_t count)
{
    rows.clear();
    hashing.clear();
    rows.reserve(count);
    hashing.push_back({});
    hashing.back().files.reserve(count);
}

void ListedMedia::Take(MediaRecord&& r)
{
    // A folder that matches without regard to letter case may be stored written otherwise: each
    // way it is written has its group. The first group has room for all.
    AddToFolders(hashing, r.fDirectory, {r.fFileName, r.fHashedSize, r.fHashedTime, -1, !r.fSha1.isEmpty()});
    rows.push_back(RowOf(std::move(r)));
}

void ListedMedia::OrderRows(const std::vector<uint32_t>& order)
{
    // Each row is moved once, along the cycles of the order.
    std::vector<bool> placed(rows.size());
    for (size_t start = 0; start < rows.size(); ++start) {
        if (placed[start])
            continue;
        MediaRow held = std::move(rows[start]);
        size_t at = start;
        for (size_t from = order[at]; from != start; from = order[at]) {
            rows[at] = std::move(rows[from]);
            placed[at] = true;
            at = from;
        }
        rows[at] = std::move(held);
        placed[at] = true;
    }
}

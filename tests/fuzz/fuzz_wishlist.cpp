// SPDX-License-Identifier: GPL-3.0-or-later
// The wishlist file as it may be found in the Data folder: damaged, cut, or written by hand.
#include "fuzz/fuzzfile.h"
#include "search/wishlistfile.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const WishlistFile::Contents contents = WishlistFile::parse(bytes);
    qsizetype lines = 0;
    for (const Wish& wish : contents.wishes) {
        // Every wish read is one the list can write and read back alike.
        const QByteArray line = WishlistFile::encodeLine(wish);
        const std::optional<Wish> again = WishlistFile::decodeLine(line);
        if (!again || WishlistFile::encodeLine(*again) != line || wish.text.isEmpty() ||
            wish.seen.size() > Wish::MaxSeen || wish.tracks.size() > Wish::MaxTracks)
            __builtin_trap();
        ++lines;
    }
    // No line is lost: each is a wish or kept aside.
    if (lines + contents.badLines.size() > bytes.count('\n') + 1)
        __builtin_trap();
    // Through the file: what does not read is kept aside, and writing keeps every wish.
    const QString path = WriteFuzzInput(data, size);
    // A Data folder of this process's own beside its input file.
    const QString folder = path + QStringLiteral(".data");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QFile::copy(path, folder + QLatin1Char('/') + WishlistFile::FileName);
    WishlistFile file(folder);
    const std::vector<Wish> wishes = file.load();
    if (qsizetype(wishes.size()) != lines || !file.save(wishes) ||
        WishlistFile(folder).load().size() != wishes.size())
        __builtin_trap();
    QDir(folder).removeRecursively();
    return 0;
}

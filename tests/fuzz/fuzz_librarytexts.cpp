// SPDX-License-Identifier: GPL-3.0-or-later
// Texts as a library file may hold them, written by this program or another: the list keeps them
// in UTF-8 as a QString shows them, finds them again in its tables, sorts and filters them as it
// does the same texts in UTF-16; a file name, as a folder gives it, keeps its bytes and is shown
// without a stray byte. The input is up to three texts parted by the byte 0x1F.
#include "common/localnames.h"
#include "common/textcompare.h"
#include "common/utf8.h"
#include "library/mediarows.h"
#include "library/mymediadb.h"
#include "library/searchkeys.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

int sign(int n)
{
    return (n > 0) - (n < 0);
}

QString shown(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> texts;
    while (texts.size() < 2 && input.find('\x1F') != std::string_view::npos) {
        texts.push_back(input.substr(0, input.find('\x1F')));
        input.remove_prefix(texts.back().size() + 1);
    }
    texts.push_back(input);
    texts.resize(3);

    for (const std::string_view text : texts) {
        const QByteArray back = shown(text).toUtf8();
        if (IsPlainUtf8(text) != (std::string_view(back.constData(), size_t(back.size())) == text))
            __builtin_trap();
        const QString name = DecodeFileName(text);
        const QByteArray bytes = EncodeFileName(name);
        const QString onScreen = ShownFileName(name);
        if (std::string_view(bytes.constData(), size_t(bytes.size())) != text ||
            (HasStrayBytes(name) == IsPlainUtf8(text) && !text.starts_with("\xEF\xBB\xBF")) ||
            HasStrayBytes(onScreen) || onScreen.size() != name.size())
            __builtin_trap();
    }

    MediaFields fields;
    fields.title = texts[0];
    fields.artist = texts[1];
    fields.fileName = texts[2];
    fields.folder = texts[1];
    MediaRows rows;
    rows.append(fields, 0);
    rows.append(fields, 0);
    MediaRow row;
    row.title = shown(texts[2]);
    row.artist = shown(texts[0]);
    rows.append(row);
    const auto utf8Of = [](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        return std::string(bytes.constData(), size_t(bytes.size()));
    };
    for (size_t at = 0; at < 2; ++at)
        if (rows.title(at) != shown(texts[0]) || rows.artist(at) != shown(texts[1]) ||
            rows.fileName(at) != DecodeFileName(texts[2]) || rows.folder(at) != shown(texts[1]) ||
            rows.titleBytes(at) != utf8Of(shown(texts[0])) || rows.artistBytes(at) != utf8Of(shown(texts[1])))
            __builtin_trap();
    if (rows.title(2) != row.title || rows.artist(2) != row.artist)
        __builtin_trap();

    // Two texts order as the list compares them in UTF-16, in the tables and as bytes.
    const MediaRows::Order byTitle = rows.orderBy(MediaRows::Field::Title);
    const MediaRows::Order byArtist = rows.orderBy(MediaRows::Field::Artist);
    const int titles = sign(CompareLowered(rows.title(0), rows.title(2)));
    if (sign(byTitle.compare(0, 2)) != titles ||
        sign(CompareLoweredUtf8(rows.titleBytes(0), rows.titleBytes(2))) != titles ||
        sign(byArtist.compare(2, 0)) != sign(CompareLowered(rows.artist(2), rows.artist(0))))
        __builtin_trap();

    // Keys laid out from UTF-8 find what keys laid out from the same texts in UTF-16 find.
    SearchKeys fromUtf8;
    SearchKeys fromUtf16;
    fromUtf8.add(rows.titleBytes(0), rows.artistBytes(0), {});
    fromUtf16.add(rows.title(0), rows.artist(0), QString());
    const QString word = shown(texts[2]).toCaseFolded().left(8);
    if (!word.isEmpty() && !word.contains(QLatin1Char(' ')) &&
        std::none_of(word.begin(), word.end(), [](QChar c) { return c.isSurrogate(); })) {
        std::vector<uint8_t> a(1, 1);
        std::vector<uint8_t> b(1, 1);
        fromUtf8.narrow(SearchKeys::keyOf(word), a);
        fromUtf16.narrow(SearchKeys::keyOf(word), b);
        if (a != b)
            __builtin_trap();
    }
    return 0;
}

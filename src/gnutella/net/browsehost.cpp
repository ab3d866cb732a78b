// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/browsehost.h"

#include "gnutella/protocol/messageheader.h"

#include <zlib.h>

namespace gnutella {

QByteArray BrowseHost::body(const QueryHitPayload& self, const std::vector<SharedIndex::File>& files)
{
    QByteArray out;
    const QByteArray guid = NewGuid();
    const size_t count = std::min(files.size(), size_t(MaxFiles));
    QueryHitPayload hit = self;
    for (size_t first = 0; first < count; first += RecordsPerHit) {
        hit.results.clear();
        for (size_t i = first; i < std::min(count, first + RecordsPerHit); ++i)
            hit.results.push_back({files[i].index, files[i].size, files[i].name, files[i].sha1Urn,
                                   files[i].tigerRoot, files[i].audio});
        Message{{guid, QueryHit, 1, 0, 0}, hit.encode()}.appendTo(out);
    }
    return out;
}

std::optional<QByteArray> BrowseHost::answer(uint32_t ip, bool deflate, const QueryHitPayload& self,
                                             const std::vector<SharedIndex::File>& files)
{
    for (auto it = m_lastBrowse.begin(); it != m_lastBrowse.end();)
        it = it->hasExpired(MinSecondsBetween * 1000LL) ? m_lastBrowse.erase(it) : std::next(it);
    if (m_lastBrowse.contains(ip) || m_lastBrowse.size() >= MaxAddresses)
        return std::nullopt;
    m_lastBrowse[ip].start();
    const QByteArray plain = body(self, files);
    if (!deflate)
        return plain;
    uLongf size = compressBound(uLong(plain.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return std::nullopt;
    packed.truncate(qsizetype(size));
    return packed;
}

} // namespace gnutella

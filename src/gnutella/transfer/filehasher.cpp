// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/filehasher.h"

#include <limits>

namespace gnutella {

FileHasher::~FileHasher() = default;

FileHasher::File& FileHasher::fileOf(qint32 id)
{
    auto& state = m_files[id];
    if (!state)
        state = std::make_unique<File>();
    return *state;
}

void FileHasher::unkeep(File& state, std::map<qint64, QByteArray>::iterator piece)
{
    m_kept -= piece->second.size();
    state.written.erase(piece);
}

void FileHasher::wrote(qint32 id, qint64 offset, const QByteArray& bytes)
{
    File& state = fileOf(id);
    const qint64 end = offset + bytes.size();
    // The hash took in bytes that are written over now: it starts again, from the file.
    if (offset < state.hashedTo) {
        state.hash = Sha1();
        state.hashedTo = 0;
    }
    // Bytes kept from an earlier write over the same place are no longer what the file holds.
    auto piece = state.written.lower_bound(offset);
    if (piece != state.written.begin()) {
        const auto before = std::prev(piece);
        if (before->first + before->second.size() > offset)
            piece = before;
    }
    while (piece != state.written.end() && piece->first < end)
        unkeep(state, piece++);
    if (bytes.isEmpty() || m_kept + bytes.size() > m_mostKept)
        return;
    state.written.emplace(offset, bytes);
    m_kept += bytes.size();
    // Bytes that carry on from the hashed ones are hashed at once, whether held yet or not: should
    // they be written over, the hash starts again.
    hashKept(state, std::numeric_limits<qint64>::max());
}

void FileHasher::hashKept(File& state, qint64 upTo)
{
    while (state.hashedTo < upTo) {
        const auto next = state.written.upper_bound(state.hashedTo);
        if (next == state.written.begin())
            return;
        const auto piece = std::prev(next);
        const qint64 pieceEnd = piece->first + piece->second.size();
        if (pieceEnd <= state.hashedTo)
            return;
        const qint64 to = std::min(pieceEnd, upTo);
        state.hash.add(
            QByteArrayView(piece->second).sliced(state.hashedTo - piece->first, to - state.hashedTo));
        state.hashedTo = to;
        if (to == pieceEnd)
            unkeep(state, piece);
    }
}

bool FileHasher::open(File& state, const QString& path)
{
    if (state.file.isOpen())
        return true;
    state.file.setFileName(path);
    return state.file.open(QIODevice::ReadOnly);
}

bool FileHasher::readTo(File& state, const QString& path, qint64 upTo)
{
    if (!open(state, path) || !state.file.seek(state.hashedTo))
        return false;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    while (state.hashedTo < upTo) {
        const qint64 got = state.file.read(buffer.data(), std::min<qint64>(buffer.size(), upTo - state.hashedTo));
        if (got <= 0)
            return false;
        state.hash.add(QByteArrayView(buffer.constData(), got));
        state.hashedTo += got;
    }
    return true;
}

bool FileHasher::hashTo(File& state, const QString& path, qint64 upTo)
{
    for (;;) {
        hashKept(state, upTo);
        if (state.hashedTo >= upTo)
            return true;
        // Not kept: read from the file up to the next kept bytes.
        const auto next = state.written.upper_bound(state.hashedTo);
        if (!readTo(state, path, next == state.written.end() ? upTo : std::min(upTo, next->first)))
            return false;
    }
}

void FileHasher::follow(qint32 id, const QString& path, qint64 upTo)
{
    // A file that cannot be read now is hashed from the start at the end.
    if (!hashTo(fileOf(id), path, upTo))
        forget(id);
}

void FileHasher::finish(qint32 id, const QString& path, qint64 size)
{
    File& state = fileOf(id);
    const bool read = hashTo(state, path, size) && open(state, path) && state.file.size() == size;
    const QByteArray urn = read ? state.hash.urn() : QByteArray();
    forget(id);
    emit finished(id, urn);
}

void FileHasher::forget(qint32 id)
{
    const auto found = m_files.find(id);
    if (found == m_files.end())
        return;
    for (const auto& [offset, bytes] : found->second->written)
        m_kept -= bytes.size();
    m_files.erase(found);
}

} // namespace gnutella

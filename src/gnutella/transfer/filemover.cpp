// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/filemover.h"

#include "gnutella/transfer/safename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace gnutella {

namespace {

// Bytes read and written per step of a copy across file systems; one buffer of this size is made
// per copy.
constexpr size_t kCopyBlock = 256 * 1024;

// Returns 0, or -1 with errno set as rename() sets it. RENAME_NOREPLACE makes the kernel fail with
// EEXIST instead of overwriting a file that appeared at the target after its name was chosen.
int renameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // Errors other than EINVAL, such as EEXIST or EXDEV, pass through unchanged, so move() can
    // tell a rename across file systems by EXDEV.
    if (errno != EINVAL)
        return -1;
    // A file system that cannot promise it: the target was chosen free a moment ago.
    return ::rename(from, to);
}

// Closes a descriptor on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Hands the descriptor out and leaves -1, so the destructor does not close it again; used
    // where the result of close() must be checked.
    int release()
    {
        const int kept = fd;
        fd = -1;
        return kept;
    }
};

} // namespace

// Writes and renames made by move() and copyInto() go through these two calls.
DiskCalls::DiskCalls() : writeAt(::pwrite), renameFile(renameNoReplace) {}

FileMover::Moved FileMover::move(const QString& from, const QString& folder, const QString& name) const
{
    // errno is cleared so that an old value is not reported when mkpath fails; if mkpath leaves 0
    // or EEXIST, EACCES is reported instead.
    errno = 0;
    if (!QDir().mkpath(folder))
        return {{}, errno != 0 && errno != EEXIST ? errno : EACCES};
    const QString target = UniquePath(folder, name);
    if (m_disk.renameFile(QFile::encodeName(from).constData(), QFile::encodeName(target).constData()) == 0)
        return {target, 0};
    // Only EXDEV, a target on another file system, falls back to copying; any other failure leaves
    // the source as it was.
    if (errno != EXDEV)
        return {{}, errno};
    if (const int error = copyInto(from, target))
        return {{}, error};
    // The source is removed only once the whole copy sits at the target. The result of the removal
    // is not checked: the move counts as done.
    QFile::remove(from);
    return {target, 0};
}

int FileMover::copyInto(const QString& from, const QString& target) const
{
    Descriptor in{::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        return errno;
    // A hidden name the library does not list, in the target's folder so the last step is a
    // rename within one file system.
    const QString folder = QFileInfo(target).absolutePath();
    QString temporary;
    Descriptor out;
    // Tries ".name.0.part", ".name.1.part" and so on, up to 100 names. O_EXCL makes a taken name
    // fail with EEXIST, so the next number is tried; any other error ends the copy.
    for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
        temporary = QStringLiteral("%1/.%2.%3.part").arg(folder, QFileInfo(target).fileName()).arg(attempt);
        out.fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out.fd < 0 && errno != EEXIST)
            return errno;
    }
    if (out.fd < 0)
        return EEXIST;
    // fail(errno) reads errno before close() or remove() can change it, then drops the
    // half-written temporary.
    const auto fail = [&](int error) {
        ::close(out.release());
        QFile::remove(temporary);
        return error;
    };
    QByteArray buffer(qsizetype(kCopyBlock), Qt::Uninitialized);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::read(in.fd, buffer.data(), kCopyBlock);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(errno);
        if (got == 0)
            break;
        // pwrite may write fewer bytes than asked, so the loop goes on from where it stopped.
        // EINTR retries, and a write of zero bytes counts as ENOSPC so the loop cannot spin.
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote = m_disk.writeAt(out.fd, buffer.constData() + done, size_t(got - done), offset);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return fail(wrote < 0 ? errno : ENOSPC);
            done += wrote;
            offset += wrote;
        }
    }
    // The data is flushed before the rename, so the name never points at bytes that are not on
    // disk yet.
    if (::fsync(out.fd) != 0)
        return fail(errno);
    if (::close(out.release()) != 0) {
        const int error = errno;
        QFile::remove(temporary);
        return error;
    }
    // The rename still refuses to replace a file, so a file that took the target name meanwhile
    // makes the copy fail and the temporary is removed.
    if (m_disk.renameFile(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        QFile::remove(temporary);
        return error;
    }
    return 0;
}

} // namespace gnutella

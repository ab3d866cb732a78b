// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/localfiles.h"

#include "common/localnames.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace LocalFiles {

namespace {

constexpr int kStandInTries = 16;

// The trash entry of a file moved there as standIn is told its own name instead: the last
// element of the place it came from, which the entry keeps percent-encoded.
bool renameTrashEntry(const QString& inTrash, const QString& standIn, const QString& name)
{
    const QLatin1String filesFolder("/files/");
    const qsizetype files = inTrash.lastIndexOf(filesFolder);
    if (files < 0)
        return false;
    QFile info(inTrash.left(files) + QStringLiteral("/info/") + inTrash.mid(files + filesFolder.size()) +
               QStringLiteral(".trashinfo"));
    if (!info.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> lines = info.readAll().split('\n');
    info.close();
    const QByteArray from = '/' + standIn.toUtf8();
    bool renamed = false;
    for (QByteArray& line : lines)
        if (line.startsWith("Path=") && line.endsWith(from)) {
            line.chop(from.size() - 1);
            line += EncodeFileName(name).toPercentEncoding();
            renamed = true;
        }
    return renamed && info.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           info.write(lines.join('\n')) >= 0;
}

} // namespace

bool Exists(const QString& path)
{
    struct stat entry {};
    return ::stat(EncodeFileName(path).constData(), &entry) == 0;
}

bool SameFile(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(EncodeFileName(a).constData(), &first) == 0 &&
           ::stat(EncodeFileName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool Rename(const QString& from, const QString& to, QString& error)
{
    const QByteArray source = EncodeFileName(from);
    const QByteArray target = EncodeFileName(to);
    // Another file of the new name is never replaced; the file itself, named in other letter
    // case on a file system that ignores case, is. A file system that cannot refuse renames plainly.
    int outcome = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    int failure = errno;
    if (outcome != 0 &&
        (failure == EINVAL || failure == ENOSYS || (failure == EEXIST && SameFile(from, to)))) {
        outcome = std::rename(source.constData(), target.constData());
        failure = errno;
    }
    if (outcome == 0)
        return true;
    error = qt_error_string(failure);
    return false;
}

bool MoveToTrash(const QString& path)
{
    if (!HasStrayBytes(path))
        return QFile::moveToTrash(path);
    // The trash names the file by a QString, which reads these bytes as other characters: the
    // file goes there under a stand-in name of plain UTF-8 beside it, and its entry is then told
    // the name it had.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    QString standIn;
    for (int tries = 0; tries < kStandInTries && standIn.isEmpty(); ++tries) {
        const QString candidate =
            QStringLiteral(".trashing-%1")
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        struct stat entry {};
        if (::lstat(EncodeFileName(folder + candidate).constData(), &entry) != 0 && errno == ENOENT)
            standIn = candidate;
    }
    QString error;
    if (standIn.isEmpty() || !Rename(path, folder + standIn, error))
        return false;
    QString inTrash;
    if (!QFile::moveToTrash(folder + standIn, &inTrash)) {
        Rename(folder + standIn, path, error);
        return false;
    }
    if (!renameTrashEntry(inTrash, standIn, path.mid(slash + 1)))
        qWarning("Tavrin: a file was moved to the trash under a stand-in name: %s", qPrintable(inTrash));
    return true;
}

} // namespace LocalFiles

// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/sharedindex.h"

#include "gnutella/net/mp3summary.h"
#include "gnutella/protocol/sha1.h"
#include "gnutella/protocol/thextree.h"
#include "gnutella/protocol/tigertree.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace gnutella {

namespace {

// Size of each read while a file is hashed; every piece read feeds both the SHA-1 and the Tiger
// tree.
constexpr qint64 kReadBytes = 256 * 1024;

// A file of the shared folder as the folder lists it: its name's bytes and what it is.
struct Entry {
    // The name exactly as readdir gave it, so the file opens by these bytes even when they are not
    // valid UTF-8.
    QByteArray name;
    // The name decoded from UTF-8, used for sorting and as the name peers are told.
    QString shownName;
    // Filled by fstatat without AT_SYMLINK_NOFOLLOW, so for a link it describes the file the link
    // points to.
    struct stat info;
};

// The files of a folder that are not hidden (links followed), in the order of their names as
// shown, read straight from the folder so that each keeps the bytes of its name: a name that is
// not UTF-8 opens its own file, not one that reads as the same text.
std::vector<Entry> filesOf(const QByteArray& folder)
{
    std::vector<Entry> files;
    DIR* directory = ::opendir(folder.constData());
    if (!directory)
        return files;
    while (const dirent* found = ::readdir(directory)) {
        Entry entry{QByteArray(found->d_name), QString(), {}};
        // The leading-dot test also drops "." and "..". Entries that vanish or fail to stat are
        // skipped, as is anything that is not a regular file after links are followed.
        if (entry.name.startsWith('.') || ::fstatat(::dirfd(directory), found->d_name, &entry.info, 0) != 0 ||
            !S_ISREG(entry.info.st_mode))
            continue;
        entry.shownName = QString::fromUtf8(entry.name);
        files.push_back(std::move(entry));
    }
    ::closedir(directory);
    // Sorted by shown name; two byte names that decode to the same text are ordered by their raw
    // bytes, so the order is the same on every scan.
    std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) {
        return a.shownName != b.shownName ? a.shownName < b.shownName : a.name < b.name;
    });
    return files;
}

// The folder and, with subfolders, every folder beneath it that is not hidden, each once by the
// first path that reaches it, so that a link back up the tree leads nowhere new.
std::vector<QByteArray> foldersOf(const QByteArray& top, bool subfolders,
                                  const std::function<bool()>& stopped)
{
    // Breadth-first: the list grows while it is walked by index, because push_back may move the
    // elements.
    std::vector<QByteArray> folders{top};
    if (!subfolders)
        return folders;
    // Folders are told apart by device and inode, so two paths to one folder count once.
    std::set<std::pair<dev_t, ino_t>> seen;
    struct stat info {};
    // The top goes in first, so a link beneath it that leads back up is skipped.
    if (::stat(top.constData(), &info) == 0)
        seen.emplace(info.st_dev, info.st_ino);
    // A stop request is checked once per folder; what is listed so far is returned.
    for (size_t next = 0; next < folders.size() && !stopped(); ++next) {
        DIR* directory = ::opendir(folders[next].constData());
        if (!directory)
            continue;
        std::vector<QByteArray> beneath;
        while (const dirent* found = ::readdir(directory)) {
            // stat follows links, so a linked folder is entered, but only if its device and inode
            // are new.
            if (found->d_name[0] == '.' || ::fstatat(::dirfd(directory), found->d_name, &info, 0) != 0 ||
                !S_ISDIR(info.st_mode) || !seen.emplace(info.st_dev, info.st_ino).second)
                continue;
            beneath.push_back(folders[next] + '/' + found->d_name);
        }
        ::closedir(directory);
        // Each folder's subfolders are added in byte order of their paths, so the walk is
        // repeatable.
        std::sort(beneath.begin(), beneath.end());
        for (QByteArray& folder : beneath) {
            // The cap can cut a folder's subfolders part way through their sorted list.
            if (folders.size() >= size_t(SharedIndex::MaxFolders))
                return folders;
            folders.push_back(std::move(folder));
        }
    }
    return folders;
}

} // namespace

bool SharedIndex::File::open(QFile& file) const
{
    // The file is opened by its raw bytes. O_CLOEXEC keeps the descriptor from leaking into child
    // processes.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // With AutoCloseHandle the QFile owns the descriptor from here. If QFile refuses it, the
    // descriptor is closed below instead.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

QStringList SharedIndex::wordsOf(const QString& text)
{
    // Built once. The text is split on runs of anything that is neither a letter nor a number,
    // e.g. "Hello, World-2" gives hello, world, 2.
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    return text.toLower().split(separators, Qt::SkipEmptyParts);
}

QString SharedIndex::tagText(const AudioInfo& audio)
{
    // Empty tags leave extra spaces, which wordsOf skips.
    return QStringList{audio.title, audio.artist, audio.album}.join(QLatin1Char(' '));
}

void SharedIndex::scan(const QString& folder, const std::atomic<bool>* stop, bool subfolders)
{
    const std::function<bool()> stopped = [stop] { return stop && stop->load(); };
    // Only the shared list starts over; m_hashes and m_indexes persist so unchanged files are not
    // read again and keep their indexes.
    m_files.clear();
    const QByteArray top = QFile::encodeName(QDir(folder).absolutePath());
    for (const QByteArray& local : foldersOf(top, subfolders, stopped)) {
        for (const Entry& entry : filesOf(local)) {
            // Ends the current folder's files. Each later folder is still listed, but stops at its
            // first file.
            if (stopped())
                break;
            // Album folders also hold covers, play lists and rip logs: beneath the top, only songs.
            if (local != top && !entry.name.toLower().endsWith(".mp3"))
                continue;
            const int64_t size = entry.info.st_size;
            // Larger files are left out because File::size holds 32 bits.
            if (size > 0xFFFFFFFFLL)
                continue;
            File shared;
            shared.name = entry.shownName;
            shared.path = local + '/' + entry.name;
            const int64_t modified =
                int64_t(entry.info.st_mtim.tv_sec) * 1000 + entry.info.st_mtim.tv_nsec / 1000000;
            // The cache key changes whenever the size or the millisecond modification time does,
            // which forces the file to be hashed again.
            const QByteArray key =
                shared.path + '|' + QByteArray::number(size) + '|' + QByteArray::number(modified);
            // A key that is absent yields empty Hashes, and an empty URN means the file still has
            // to be read.
            Hashes hashes = m_hashes.value(key);
            if (hashes.sha1Urn.isEmpty()) {
                QFile file;
                if (!shared.open(file))
                    continue;
                // One read feeds both hashes.
                Sha1 sha1;
                TigerTree tiger;
                QByteArray piece;
                while (!stopped() && !(piece = file.read(kReadBytes)).isEmpty()) {
                    sha1.add(piece);
                    tiger.add(piece);
                }
                // A failed or stopped read caches nothing, so the next scan reads the file again.
                if (file.error() != QFileDevice::NoError || stopped())
                    continue;
                hashes = {sha1.urn(), tiger.root(), ThexTree::of(tiger, size, ThexSpan).encode(), {}};
                if (entry.name.toLower().endsWith(".mp3"))
                    hashes.audio = Mp3Summary::ofOpenFile(file);
                m_hashes.insert(key, hashes);
            }
            // operator[] inserts 0 for a new path. Indexes start at 1, so 0 only ever means none
            // has been given yet.
            uint32_t& index = m_indexes[shared.path];
            if (index == 0)
                index = m_nextIndex++;
            shared.index = index;
            shared.size = uint32_t(size);
            shared.sha1Urn = hashes.sha1Urn;
            // The extension is left out of the words, e.g. "My Song.mp3" gives my and song.
            const qsizetype dot = shared.name.lastIndexOf(QLatin1Char('.'));
            shared.words =
                wordsOf(dot < 0 ? shared.name : shared.name.left(dot)) + wordsOf(tagText(hashes.audio));
            shared.tigerRoot = hashes.tigerRoot;
            shared.thex = hashes.thex;
            shared.audio = hashes.audio;
            m_files.push_back(std::move(shared));
        }
    }
    buildIndex();
}

void SharedIndex::clear()
{
    m_files.clear();
    buildIndex();
}

void SharedIndex::buildIndex()
{
    std::map<QString, std::vector<uint32_t>> words;
    m_byUrn.clear();
    m_byIndex.clear();
    // The positions are those in m_files, so every map is rebuilt together after m_files changes.
    for (uint32_t at = 0; at < m_files.size(); ++at) {
        m_byIndex.insert(m_files[at].index, at);
        for (const QString& word : m_files[at].words) {
            std::vector<uint32_t>& files = words[word];
            // A word repeated within one file adds that file once. Positions only grow, so each
            // list stays sorted.
            if (files.empty() || files.back() != at)
                files.push_back(at);
        }
        // Upper-cased so that lookups ignore case. For duplicate URNs the later file's position
        // overwrites the earlier one.
        m_byUrn.insert(m_files[at].sha1Urn.toUpper(), at);
    }
    // The std::map already holds the words sorted, as lower_bound in filesWithWordsFrom needs.
    m_words.assign(std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
}

std::vector<uint32_t> SharedIndex::filesWithWordsFrom(const QString& prefix) const
{
    // All words that begin with the prefix sort together from here, e.g. "so" reaches "song" and
    // "sonic" and stops at "sp".
    auto it = std::lower_bound(m_words.begin(), m_words.end(), prefix,
                               [](const auto& entry, const QString& p) { return entry.first < p; });
    std::vector<uint32_t> files;
    for (; it != m_words.end() && it->first.startsWith(prefix); ++it)
        files.insert(files.end(), it->second.begin(), it->second.end());
    // A file holding several matching words appears once per word until sorted and deduplicated.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::vector<const SharedIndex::File*> SharedIndex::match(const QString& query, const QList<QByteArray>& urns,
                                                         int limit) const
{
    // Files that hold every word of the query (as a word or the start of one)...
    std::vector<uint32_t> found;
    const QStringList words = wordsOf(query);
    // The sets are intersected word by word; a query with no words matches no file by name.
    for (qsizetype i = 0; i < words.size(); ++i) {
        const std::vector<uint32_t> withWord = filesWithWordsFrom(words[i]);
        if (i == 0) {
            found = withWord;
        } else {
            std::vector<uint32_t> both;
            std::set_intersection(found.begin(), found.end(), withWord.begin(), withWord.end(),
                                  std::back_inserter(both));
            found.swap(both);
        }
        if (found.empty())
            break;
    }
    // ...and those asked for by URN, in the folder's order.
    for (const QByteArray& urn : urns)
        if (const auto at = m_byUrn.constFind(urn.toUpper()); at != m_byUrn.constEnd())
            found.insert(std::lower_bound(found.begin(), found.end(), *at), *at);
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<const File*> files;
    for (const uint32_t at : found) {
        // A limit of zero or less returns nothing.
        if (int(files.size()) >= limit)
            break;
        files.push_back(&m_files[at]);
    }
    return files;
}

const SharedIndex::File* SharedIndex::byIndex(uint32_t index) const
{
    const auto at = m_byIndex.constFind(index);
    // The pointer stays valid only until the next scan or clear rebuilds m_files.
    return at == m_byIndex.constEnd() ? nullptr : &m_files[*at];
}

const SharedIndex::File* SharedIndex::byUrn(const QByteArray& urn) const
{
    const auto at = m_byUrn.constFind(urn.toUpper());
    return at == m_byUrn.constEnd() ? nullptr : &m_files[*at];
}

} // namespace gnutella

#include "gnutella/net/sharedindex.h"

#include "gnutella/net/mp3summary.h"
#include "gnutella/protocol/sha1.h"
#include "gnutella/protocol/thextree.h"
#include "gnutella/protocol/tigertree.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace gnutella {

namespace {
constexpr qint64 kReadBytes = 256 * 1024;
} // namespace

QStringList SharedIndex::wordsOf(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    return text.toLower().split(separators, Qt::SkipEmptyParts);
}

void SharedIndex::scan(const QString& folder, const std::atomic<bool>* stop)
{
    const auto stopped = [stop] { return stop && stop->load(); };
    m_files.clear();
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (stopped())
            break;
        if (entry.size() > 0xFFFFFFFFLL)
            continue;
        const QString key = QStringLiteral("%1|%2|%3")
                                .arg(entry.absoluteFilePath())
                                .arg(entry.size())
                                .arg(entry.lastModified().toMSecsSinceEpoch());
        Hashes hashes = m_hashes.value(key);
        if (hashes.sha1Urn.isEmpty()) {
            QFile file(entry.absoluteFilePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // One read feeds both hashes.
            Sha1 sha1;
            TigerTree tiger;
            QByteArray piece;
            while (!stopped() && !(piece = file.read(kReadBytes)).isEmpty()) {
                sha1.add(piece);
                tiger.add(piece);
            }
            if (file.error() != QFileDevice::NoError || stopped())
                continue;
            hashes = {sha1.urn(), tiger.root(), ThexTree::of(tiger, entry.size(), ThexSpan).encode(), {}};
            if (entry.suffix().compare(QLatin1String("mp3"), Qt::CaseInsensitive) == 0)
                hashes.audio = Mp3Summary::ofFile(entry.absoluteFilePath());
            m_hashes.insert(key, hashes);
        }
        uint32_t& index = m_indexes[entry.absoluteFilePath()];
        if (index == 0)
            index = m_nextIndex++;
        m_files.push_back({index, entry.fileName(), entry.absoluteFilePath(), uint32_t(entry.size()),
                           hashes.sha1Urn, wordsOf(entry.completeBaseName()), hashes.tigerRoot, hashes.thex,
                           hashes.audio});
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
    for (uint32_t at = 0; at < m_files.size(); ++at) {
        m_byIndex.insert(m_files[at].index, at);
        for (const QString& word : m_files[at].words) {
            std::vector<uint32_t>& files = words[word];
            if (files.empty() || files.back() != at)
                files.push_back(at);
        }
        m_byUrn.insert(m_files[at].sha1Urn.toUpper(), at);
    }
    m_words.assign(std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
}

std::vector<uint32_t> SharedIndex::filesWithWordsFrom(const QString& prefix) const
{
    auto it = std::lower_bound(m_words.begin(), m_words.end(), prefix,
                               [](const auto& entry, const QString& p) { return entry.first < p; });
    std::vector<uint32_t> files;
    for (; it != m_words.end() && it->first.startsWith(prefix); ++it)
        files.insert(files.end(), it->second.begin(), it->second.end());
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::vector<const SharedIndex::File*> SharedIndex::match(const QString& query,
                                                         const QList<QByteArray>& urns,
                                                         int limit) const
{
    // Files that hold every word of the query (as a word or the start of one)...
    std::vector<uint32_t> found;
    const QStringList words = wordsOf(query);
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
        if (int(files.size()) >= limit)
            break;
        files.push_back(&m_files[at]);
    }
    return files;
}

const SharedIndex::File* SharedIndex::byIndex(uint32_t index) const
{
    const auto at = m_byIndex.constFind(index);
    return at == m_byIndex.constEnd() ? nullptr : &m_files[*at];
}

const SharedIndex::File* SharedIndex::byUrn(const QByteArray& urn) const
{
    const auto at = m_byUrn.constFind(urn.toUpper());
    return at == m_byUrn.constEnd() ? nullptr : &m_files[*at];
}

} // namespace gnutella

// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/transfer/safename.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace gnutella {

namespace {

bool unwanted(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// The longest start of text, ending between two characters as the reader sees them (a base
// letter keeps its accents, a surrogate pair stays whole), that takes at most maxBytes in the
// file system's encoding.
QString leftBytes(const QString& text, qsizetype maxBytes)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype bytes = 0;
    qsizetype cut = 0;
    for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary()) {
        bytes += QFile::encodeName(text.mid(cut, at - cut)).size();
        if (bytes > maxBytes)
            break;
        cut = at;
    }
    return text.left(cut);
}

} // namespace

QString PlainName(const QString& name)
{
    QList<uint> kept = name.toUcs4();
    kept.removeIf([](uint c) { return unwanted(char32_t(c)); });
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

QString SafeFileName(const QString& name)
{
    QString plain = PlainName(name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1));
    // Neither leading dots (a hidden file) nor spaces around the name, however they alternate:
    // a safe name stays as it is when made safe again.
    plain = plain.trimmed();
    while (plain.startsWith(QLatin1Char('.')))
        plain = plain.mid(1).trimmed();
    if (QFile::encodeName(plain).size() > MaxFileNameBytes) {
        const qsizetype dot = plain.lastIndexOf(QLatin1Char('.'));
        QString extension = dot > 0 && plain.size() - dot <= 10 ? plain.mid(dot) : QString();
        if (QFile::encodeName(extension).size() > MaxFileNameBytes / 4)
            extension.clear();
        const QString stem = plain.left(plain.size() - extension.size());
        plain =
            (leftBytes(stem, MaxFileNameBytes - QFile::encodeName(extension).size()) + extension).trimmed();
    }
    return plain.isEmpty() ? QStringLiteral("download") : plain;
}

QString SafeFolder(const QString& folder)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QStringList parts;
    for (const QString& part : folder.split(separators)) {
        const QString plain = PlainName(part);
        if (QString(plain).remove(QLatin1Char('.')).trimmed().isEmpty())
            continue; // empty, ".", ".." and the like
        if (parts.size() == MaxFolderParts)
            break;
        parts << SafeFileName(plain);
    }
    return parts.join(QLatin1Char('/'));
}

QString UniquePath(const QString& folder, const QString& name)
{
    QString path = folder + QLatin1Char('/') + name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + QLatin1Char('/') + stem + QStringLiteral(" (%1)").arg(n) + extension;
    return path;
}

} // namespace gnutella

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/systemicons.h"

#include <QFileIconProvider>
#include <QFileInfo>

SystemIcons::SystemIcons() : m_provider(new QFileIconProvider) {}

SystemIcons::~SystemIcons()
{
    delete m_provider;
}

SystemIcons& SystemIcons::shared()
{
    static SystemIcons table;
    return table;
}

int SystemIcons::indexFor(const QString& key, const QIcon& icon)
{
    const qsizetype known = m_keys.indexOf(key);
    if (known >= 0)
        return int(known);
    if (icon.isNull())
        return -1;
    m_keys.append(key);
    m_icons.append(icon);
    return int(m_icons.size() - 1);
}

int SystemIcons::SystemIconIndex(const QString& path, int attributes)
{
    Q_UNUSED(attributes);
    const QFileInfo info(path);
    if (info.exists() && info.isDir())
        return indexFor(QStringLiteral("inode/directory"),
                        m_provider->icon(QFileIconProvider::Folder));
    const QMimeType type = info.exists() ? m_mime.mimeTypeForFile(info)
                                         : m_mime.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const qsizetype known = m_keys.indexOf(type.name());
    if (known >= 0)
        return int(known);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = m_provider->icon(QFileIconProvider::File);
    return indexFor(type.name(), icon);
}

int SystemIcons::IconIndexForName(const QString& fileName)
{
    // The extension is behind the last dot, unless a slash or backslash comes after that dot:
    // one walk back from the end finds it.
    qsizetype dot = fileName.size();
    while (--dot >= 0) {
        const QChar c = fileName[dot];
        if (c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            break;
    }
    const QStringView named = dot >= 0 && fileName[dot] == QLatin1Char('.') ? QStringView(fileName).mid(dot)
                                                                          : QStringView();
    // A list's names mostly share one extension, written alike: the last one answers without a
    // copy.
    if (m_lastIndex && named == m_lastNamed)
        return *m_lastIndex;
    const QString extension = named.toString().toLower();
    auto known = m_byExtension.constFind(extension);
    if (known == m_byExtension.constEnd())
        known = m_byExtension.insert(extension, SystemIconIndex(QStringLiteral("name") + extension));
    m_lastNamed = named.toString();
    m_lastIndex = *known;
    return *known;
}

QIcon SystemIcons::icon(int index) const
{
    if (index < 0 || index >= m_icons.size())
        return {};
    return m_icons.at(index);
}

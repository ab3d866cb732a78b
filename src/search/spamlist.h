// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSet>
#include <QString>

// The results the user has marked as spam: their SHA-1 URNs and the hosts that sent them, kept
// in a text file of "urn:sha1:<base32>" and "host <ip:port or servent GUID>" lines. A damaged
// file gives what it holds that reads right; nothing in it is trusted beyond that.
class SpamList final {
public:
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
    static constexpr int MaxEntries = 50000;
    static constexpr int MaxLineLength = 128;

    explicit SpamList(QString path);

    void load();
    // Writes the file anew; false when it could not be written.
    bool save() const;

    void markUrn(const QString& sha1Urn);
    void markHost(const QString& host);
    // Takes a mark back ("Not Spam").
    void unmarkUrn(const QString& sha1Urn);
    void unmarkHost(const QString& host);
    bool hasUrn(const QString& sha1Urn) const;
    bool hasHost(const QString& host) const;
    // A result is marked when its SHA-1 is, or every host that offers it is.
    bool marks(const QString& sha1Urn, const QStringList& hosts) const;

private:
    static QString urnKey(const QString& text);
    static QString hostKey(const QString& text);

    QString m_path;
    QSet<QString> m_urns;
    QSet<QString> m_hosts;
};

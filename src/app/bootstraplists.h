// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class TLiveUpdate;
class TOptions;

// The start-up fetches of the bootstrap host-cache lists. Each list that arrives is written to
// the Data folder, where the engine reads it at its next start.
class BootstrapLists final {
public:
    // The server of the lists.
    static const QString Site;

    BootstrapLists(QString appPath, TOptions& options, QString productKey);
    // Running fetches are stopped and waited for.
    ~BootstrapLists();

    // Fetches the lists, when the options ask for fresh ones.
    void Request();
    bool Fetching(const QString& name) const;
    void Arrived(const QString& name, const QByteArray& body);

private:
    QString m_appPath;
    TOptions& m_options;
    QString m_productKey;
    std::unique_ptr<TLiveUpdate> m_liveUpdate;
};

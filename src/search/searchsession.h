// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

class SearchHost;

// The engine's search the view shows: started, stopped (its results stay and it may be
// extended), asked for more, and ended (the engine forgets it). One at a time.
class SearchSession final {
public:
    explicit SearchSession(SearchHost& host);

    // The engine's id of the current search, or -1.
    int32_t id() const { return m_id; }
    // Started and not stopped: its results are taken.
    bool running() const { return m_running; }
    // The text the current search sent (empty for a browse).
    QString query() const { return m_query; }

    void forget() { m_id = -1; }
    void start(const QString& query);
    // Lists the shared files of the host at "ip:port" as a search of its own.
    void browse(const QString& address);
    void stop();
    void end();
    // Asks the hosts again for the current search.
    void more();

private:
    SearchHost& m_host;
    int32_t m_id = -1;
    bool m_running = false;
    QString m_query;
};

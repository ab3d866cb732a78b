// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <cstdint>
#include <optional>

namespace gnutella {

// Which pushes to us are answered by connecting out. A push names our servent GUID, which any
// hit shows, and an address of the requester's choosing: a few are answered a minute, fewer
// still for any one requesting address, one connection to an address every few seconds however
// many ports the pushes name, a few out at once for each. A push whose connection then carried
// bytes of a file comes off those limits, since the requester took the file, but only so many
// times a minute for one address: asking a byte at a time must not lift the limits. Times are
// milliseconds of the caller's clock.
class PushLimits final {
public:
    static constexpr int MostConnecting = 8; // connections out for pushes, still connecting
    static constexpr qint64 RepeatMilliseconds = 5000;
    static constexpr qint64 WindowMilliseconds = 60 * 1000;
    static constexpr int MostPerWindow = 20;
    static constexpr int MostPerRequester = 4;
    // Connections out for pushes of one requesting address, connecting or open, served or not.
    static constexpr int MostOpenPerRequester = 4;
    // Pushes of one requesting address that come off the limits in a window for being served.
    static constexpr int MostServedPerRequester = 16;

    // A push that is answered, as its connection's later calls name it.
    struct Push {
        uint32_t requester = 0;
        quint64 window = 0;
    };

    // Whether a push naming requester's address may be answered at now; if so, it is counted,
    // and its connection is connecting until connected() or failed().
    std::optional<Push> take(uint32_t requester, qint64 now);
    void connected(const Push& push);
    // The connection never got through.
    void failed(const Push& push);
    // The connection, once through, ended.
    void closed(const Push& push);
    // The connection carried bytes of a file: the push counts against no limit of the window,
    // and the requester's next push is answered at once, while its budget of such pushes lasts.
    void served(const Push& push, qint64 now);

private:
    // Starts a new window when the current one is over.
    void roll(qint64 now);
    void release(uint32_t requester);

    int m_connecting = 0;
    QHash<uint32_t, int> m_open;      // connections out, by requesting address
    QHash<uint32_t, qint64> m_lastTo; // when each address was last connected to
    qint64 m_windowStart = 0;
    quint64 m_window = 0;              // counts the windows; 0: none begun
    int m_answered = 0;                // in the window
    QHash<uint32_t, int> m_answeredBy; // in the window, by requesting address
    QHash<uint32_t, int> m_servedBy;   // come off the limits in the window, by requesting address
};

} // namespace gnutella

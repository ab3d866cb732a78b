// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The load of a busy ultrapeer, as one round: an ultrapeer, three leaves under it sharing files,
// and two neighbouring ultrapeers sending distinct queries at a steady rate over deflated links,
// some of which a leaf's file matches. Every node is a process of its own, started from one
// program (this benchmark, in a role), so the same round can be run with another build's engine.
namespace networkload {

struct Load {
    int queries = 10000; // from both neighbours together, each distinct
    int queriesPerSecond = 500;
    int matchingPercent = 40; // of the queries, those one leaf file matches
    int leaves = 3;
};

struct RoundFigures {
    double ultrapeerCpuMs = 0; // while the queries flowed, and until their hits came back
    double leavesCpuMs = 0;    // all leaves together
    qint64 messages = 0;       // the ultrapeer received and sent
    qint64 hits = 0;           // that reached the neighbours
    qint64 answered = 0;       // queries with at least one hit
    double medianHitLatencyMs = 0;
    double messagesPerSegment = 0; // of what the ultrapeer sent
    double residentMb = 0;         // of the ultrapeer, at the end
    double ultrapeerMsPerThousand() const
    {
        return messages ? ultrapeerCpuMs * 1000.0 / double(messages) : 0;
    }
};

// User plus system CPU milliseconds a process has spent so far (0 when it is gone).
double processCpuMs(qint64 pid);

// Runs one round with the nodes started from program; shares is a folder to build shares in.
// False (with a reason on stderr) when the network did not come up.
bool runRound(const QString& program, const QString& shares, const Load& load, RoundFigures& figures);

// The node's side when this program was started in a role (--role ...): runs it and returns
// the exit code.
int runRole(const QStringList& arguments);

} // namespace networkload

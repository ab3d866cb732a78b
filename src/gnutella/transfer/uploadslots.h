// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace gnutella {

// The upload slots of a node and the queue of downloaders waiting for one. A downloader that
// waits keeps its place by asking again now and then; a freed slot goes to the first in line
// who may take it and asks, and to newcomers only while it is more than the line needs; those
// in line whose address holds all it may, or rests, do not keep a free slot from others. One address holds at
// most a few slots (one unless set otherwise), so that one host cannot keep everyone else out,
// and an address whose downloader lost a slot for taking too little rests a while before it
// gets another, so that slow readers reconnecting cannot hold the slots in turns.
class UploadSlots {
public:
    static constexpr int MostWaiting = 20;
    static constexpr int MostResting = 1024;

    explicit UploadSlots(int count) : m_count(count) {}
    void setCount(int count) { m_count = count; }
    void setPerAddress(int most) { m_perAddress = most; }
    void setRestMilliseconds(qint64 ms) { m_restMs = ms; }

    // A slot for who, downloading from address, when one is free for it; who leaves the line.
    bool take(const void* who, uint32_t address);
    void give(const void* who);
    // who's slot is taken back for slowness: its address rests before it gets another.
    void takeBackForSlowness(const void* who);
    // Puts who, downloading from address, in line (at the end, the first time); its place from
    // 1, or 0 when the line is full.
    int wait(const void* who, uint32_t address);
    void leave(const void* who);
    int waiting() const { return int(m_line.size()); }
    int count() const { return m_count; }

private:
    struct Holder {
        const void* who;
        uint32_t address;
    };
    // Whether a downloader from address could take a free slot now.
    bool mayTake(uint32_t address) const;
    int m_count;
    int m_perAddress = 1;
    qint64 m_restMs = 300000;
    std::unordered_map<uint32_t, qint64> m_resting; // until when, by address
    std::vector<Holder> m_holders;
    std::deque<Holder> m_line;
};

} // namespace gnutella

// SPDX-License-Identifier: GPL-3.0-or-later
#include "gnutella/net/mp3summary.h"

#include "gnutella/net/mp3tags.h"

#include <QFile>
#include <cmath>
#include <optional>

namespace gnutella {

namespace {

constexpr qsizetype kSearchBytes = 64 * 1024;
constexpr int kTagBytes = 128;

struct Frame {
    int version = 0; // 1, 2, or 25 for 2.5
    int layer = 0;
    int bitRate = 0; // kbit/s
    int sampleRate = 0;
    int length = 0; // bytes
    int samples = 0;
    bool mono = false;
};

std::optional<Frame> frameAt(const QByteArray& bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size())
        return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0)
        return std::nullopt;
    static constexpr int kRates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // 1, I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // 1, II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // 1, III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // 2, I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // 2, II and III
    };
    static constexpr int kSampleRates[3] = {44100, 48000, 32000};
    const int versionBits = (b[1] >> 3) & 3;
    const int layerBits = (b[1] >> 1) & 3;
    const int rateIndex = b[2] >> 4;
    const int sampleIndex = (b[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3)
        return std::nullopt;
    Frame f;
    f.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    f.layer = 4 - layerBits;
    const int row = f.version == 1 ? f.layer - 1 : (f.layer == 1 ? 3 : 4);
    f.bitRate = kRates[row][rateIndex];
    f.sampleRate = kSampleRates[sampleIndex] / (f.version == 1 ? 1 : f.version == 2 ? 2 : 4);
    const int padding = (b[2] >> 1) & 1;
    f.mono = (b[3] >> 6) == 3;
    if (f.layer == 1) {
        f.samples = 384;
        f.length = (12 * f.bitRate * 1000 / f.sampleRate + padding) * 4;
    } else {
        f.samples = f.layer == 3 && f.version != 1 ? 576 : 1152;
        f.length = f.samples / 8 * f.bitRate * 1000 / f.sampleRate + padding;
    }
    return f.length >= 4 ? std::optional(f) : std::nullopt;
}

uint32_t big32At(const QByteArray& bytes, qsizetype at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

} // namespace

qint64 Mp3Summary::audioStart(const QByteArray& head)
{
    if (head.size() < 10 || !head.startsWith("ID3"))
        return 0;
    qint64 size = 0;
    for (int i = 6; i < 10; ++i)
        size = size << 7 | (static_cast<unsigned char>(head[i]) & 0x7F);
    const bool footer = static_cast<unsigned char>(head[5]) & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

AudioInfo Mp3Summary::of(const QByteArray& audio, qint64 audioAt, const QByteArray& tail, qint64 size)
{
    AudioInfo info;
    // The ID3v1 tag at the end is no part of the audio.
    const bool tagged = tail.size() == kTagBytes && tail.startsWith("TAG");
    const qsizetype end = std::min(audio.size(), kSearchBytes);
    for (qsizetype at = 0; at + 4 <= end; ++at) {
        const auto frame = frameAt(audio, at);
        if (!frame)
            continue;
        // A frame counts when its bytes are there and the next one follows where it says, or
        // the bytes run out there.
        const auto next = frameAt(audio, at + frame->length);
        if (at + frame->length > audio.size())
            continue;
        if (at + frame->length + 4 <= audio.size() &&
            (!next || next->version != frame->version || next->layer != frame->layer ||
             next->sampleRate != frame->sampleRate))
            continue;
        const qint64 audioBytes = size - audioAt - at - (tagged ? kTagBytes : 0);
        if (audioBytes <= 0)
            return info;
        // A VBR header in the first frame counts the frames.
        const qsizetype side = frame->version == 1 ? (frame->mono ? 17 : 32) : (frame->mono ? 9 : 17);
        const qsizetype vbr = at + 4 + side;
        if (vbr + 12 <= audio.size() && (audio.mid(vbr, 4) == "Xing" || audio.mid(vbr, 4) == "Info") &&
            (big32At(audio, vbr + 4) & 1)) {
            const double seconds = double(big32At(audio, vbr + 8)) * frame->samples / frame->sampleRate;
            if (seconds >= 1) {
                info.seconds = uint32_t(seconds);
                info.bitRate = uint32_t(std::lround(double(audioBytes) * 8 / 1000 / seconds));
                return info;
            }
        }
        info.bitRate = uint32_t(frame->bitRate);
        info.seconds = uint32_t(uint64_t(audioBytes) * 8 / (uint64_t(frame->bitRate) * 1000));
        return info;
    }
    return info;
}

AudioInfo Mp3Summary::ofFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ofOpenFile(file);
}

AudioInfo Mp3Summary::ofOpenFile(QIODevice& file)
{
    const qint64 size = file.size();
    if (!file.seek(0))
        return {};
    const QByteArray head = file.read(Mp3Tags::HeadBytes);
    QByteArray tail;
    if (size >= kTagBytes && file.seek(size - kTagBytes))
        tail = file.read(kTagBytes);
    const qint64 start = audioStart(head);
    if (start >= size || !file.seek(start))
        return {};
    // Enough for the longest frame beyond the last place searched.
    AudioInfo info = of(file.read(kSearchBytes + 4096), start, tail, size);
    Mp3Tags::fill(info, head, tail, size);
    return info;
}

} // namespace gnutella

/*
 * Finds the first MPEG audio frame past any ID3v2 tag and reads the Xing/Info or VBRI header
 * inside it, with the LAME-style delay and padding when present. The frame's version, layer and
 * rate also give the smallest legal frame size, which HeaderLengthFits weighs against the bytes
 * left in the file.
 */
#include "audio/Mp3Tag.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

namespace tessora {

namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The bytes of the smallest frame: the lowest bit rate at the file's sample rate.
int64_t LeastFrameBytes(int version, int layer, int rateIndex, int64_t samplesPerFrame) {
    static const int kRates[3] = {44100, 48000, 32000};
    // MPEG-2 halves the base rates and MPEG-2.5 quarters them. For MPEG-1 layer III at 44100 Hz:
    // 1152 * 32000 / 8 / 44100 = 104 bytes, truncated.
    const int64_t rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int64_t leastBitRate = version == 3 ? 32000 : layer == 3 ? 32000 : 8000;
    return samplesPerFrame * leastBitRate / 8 / rate;
}

}  // namespace

bool HeaderLengthFits(const Mp3Tag& tag) {
    // Allows the file to be 10% short: a header counting 1,000,000 bytes fits with 900,000
    // present. Without a byte count, the frame count times the smallest frame size stands in as a
    // lower bound.
    if (tag.bytes > 0) return tag.bytesPresent >= tag.bytes * 9 / 10;
    return tag.bytesPresent >= tag.frames * tag.leastFrameBytes * 9 / 10;
}

std::optional<Mp3Tag> ReadMp3Tag(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    constexpr qint64 kSearchBytes = 64 * 1024;
    QByteArray head = file.read(10);
    qint64 start = 0;
    if (head.size() == 10 && head.startsWith("ID3")) {
        const auto* h = reinterpret_cast<const uint8_t*>(head.constData());
        // The ID3v2 size is four 7-bit groups; bytes 00 00 02 01 give 257, so the audio search
        // starts at offset 267.
        start = 10 + ((h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F));
        if (h[5] & 0x10)
            start += 10;  // footer
    }
    if (!file.seek(start))
        return std::nullopt;
    const QByteArray data = file.read(kSearchBytes);
    const auto* d = reinterpret_cast<const uint8_t*>(data.constData());
    const qsizetype size = data.size();
    for (qsizetype i = 0; i + 4 <= size; ++i) {
        if (d[i] != 0xFF || (d[i + 1] & 0xE0) != 0xE0)
            continue;
        const int version = (d[i + 1] >> 3) & 3;  // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
        const int layer = (d[i + 1] >> 1) & 3;    // 1 III, 2 II, 3 I
        const int bitrateIndex = d[i + 2] >> 4;
        const int rateIndex = (d[i + 2] >> 2) & 3;
        // Reserved version, layer and rate codes, and bitrate index 15, mean a false sync, so the
        // scan moves on one byte.
        if (version == 1 || layer == 0 || bitrateIndex == 15 || rateIndex == 3)
            continue;
        const bool mono = (d[i + 3] >> 6) == 3;
        const bool mpeg1 = version == 3;
        Mp3Tag tag;
        tag.samplesPerFrame = layer == 3 ? 384 : (layer == 2 || mpeg1) ? 1152 : 576;
        tag.leastFrameBytes = LeastFrameBytes(version, layer, rateIndex, tag.samplesPerFrame);
        tag.bytesPresent = file.size() - start - i;
        // The Xing header follows the side information, whose length depends on MPEG-1 versus
        // later and on mono versus not; VBRI is always 32 bytes in.
        const qsizetype xing = i + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
        const qsizetype vbri = i + 4 + 32;
        if (xing + 8 <= size && (std::memcmp(d + xing, "Xing", 4) == 0 || std::memcmp(d + xing, "Info", 4) == 0)) {
            const uint32_t flags = BigEndian32(d + xing + 4);
            qsizetype p = xing + 8;
            // A header without its frame count gives no length, so it counts as none.
            if (!(flags & 1) || p + 4 > size)
                return std::nullopt;
            tag.frames = BigEndian32(d + p);
            p += 4;
            if (flags & 2) {
                if (p + 4 <= size) tag.bytes = BigEndian32(d + p);
                p += 4;
            }
            if (flags & 4) p += 100;
            if (flags & 8) p += 4;
            if (p + 24 <= size && (std::memcmp(d + p, "LAME", 4) == 0 || std::memcmp(d + p, "Lavf", 4) == 0 ||
                                   std::memcmp(d + p, "Lavc", 4) == 0)) {
                const uint8_t* gap = d + p + 21;
                tag.gapless = true;
                // Delay and padding are two 12-bit values packed into three bytes: 24 02 40 gives
                // 576 and 576.
                tag.delay = gap[0] << 4 | gap[1] >> 4;
                tag.padding = (gap[1] & 0x0F) << 8 | gap[2];
            }
            return tag;
        }
        if (vbri + 18 <= size && std::memcmp(d + vbri, "VBRI", 4) == 0) {
            tag.bytes = BigEndian32(d + vbri + 10);
            tag.frames = BigEndian32(d + vbri + 14);
            return tag;
        }
        // Only the first plausible frame is examined; no later header is searched for.
        return std::nullopt;  // the first frame is plain audio
    }
    return std::nullopt;
}

}  // namespace tessora

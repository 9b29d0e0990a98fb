#pragma once
// What a mixer channel accepts of a file and how large its ring is: shared by the channel and
// its open off the owner's thread, which decodes the first ring ahead.

#include "audio/AudioFileRead.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace tessora::channel_format {

// Refuses what a channel cannot play; returns the length in milliseconds.
inline uint32_t CheckPlayable(const TAudioFileReader& reader) {
    const uint32_t length = uint32_t(std::max<MediaTime>(0, reader.Duration() / kMediaUnitsPerMs));
    if (length == 0) throw std::runtime_error("Audio file is empty.");
    const WaveFormatEx& format = reader.WaveFormat();
    if (format.nChannels != 1 && format.nChannels != 2) throw std::runtime_error("Invalid number of channels.");
    if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16)
        throw std::runtime_error("Invalid number of bits per sample.");
    return length;
}

// Whole sample frames only: a ring or a silence step that split a frame would shift every later
// sample by a byte.
inline uint32_t WholeFrames(uint64_t bytes, uint32_t blockAlign) { return uint32_t(bytes - bytes % blockAlign); }

inline uint64_t BytesPerSecond(const WaveFormatEx& format) {
    return format.nAvgBytesPerSec ? format.nAvgBytesPerSec : uint64_t(format.nSamplesPerSec) * format.nBlockAlign;
}

// The bytes of a ring of `ms` milliseconds.
inline uint32_t RingBytes(const WaveFormatEx& format, uint32_t ms) {
    return WholeFrames(BytesPerSecond(format) * ms / 1000, format.nBlockAlign);
}

}  // namespace tessora::channel_format

/*
 * Lends the owner the ring's bytes still to play, from the play cursor up to writePos_.
 * GetPlayingData sets dataHeld_, and while it is set Refill only writes silence ahead of
 * writePos_. The next loan or ReleasePlayingData clears the flag and frees any buffer kept in
 * lentBuffer_. Each method skips its work when TryLock cannot take the channel.
 */
#include "audio/ChannelCore.h"

#include <algorithm>

namespace tessora {

TPlayingData ChannelCore::GetPlayingData(uint32_t offset, uint32_t count) {
    TPlayingData lent;
    auto lock = TryLock();
    if (!lock) return lent;
    dataHeld_ = false;
    lentBuffer_.reset();
    if (!primed_) return lent;
    uint32_t cursor = 0;
    try {
        cursor = PlayCursor();
    } catch (const BufferLostSignal&) {
        HandleBufferLost();
        return lent;
    }
    // Bytes written ahead of the cursor, counted across the wrap: with a 1000-byte ring, writePos_
    // at 100 and the cursor at 900, 200 bytes are available.
    int64_t available = writePos_ >= cursor ? int64_t(writePos_) - cursor : int64_t(writePos_) + bufferSize_ - cursor;
    available -= offset;
    if (available <= 0) return lent;
    count = uint32_t(std::min<int64_t>(count, available));
    uint32_t start = cursor + offset;
    if (start >= bufferSize_) start -= bufferSize_;
    const uint32_t firstLength = bufferSize_ - start;
    // While they are lent, Refill writes nothing between the cursor and WritePos: the bytes stay.
    const uint8_t* ring = buffer_->Bytes();
    lent.Data1 = ring + start;
    if (count > firstLength) {
        lent.Length1 = firstLength;
        lent.Data2 = ring;
        lent.Length2 = count - firstLength;
    } else {
        lent.Length1 = count;
    }
    dataHeld_ = true;
    return lent;
}

const uint8_t* ChannelCore::Mirror() {
    auto lock = TryLock();
    return !lock || !buffer_ ? nullptr : buffer_->Bytes();
}

void ChannelCore::ReleasePlayingData() {
    auto lock = TryLock();
    if (!lock) return;
    dataHeld_ = false;
    lentBuffer_.reset();
}

}  // namespace tessora

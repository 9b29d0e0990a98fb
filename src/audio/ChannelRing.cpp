#include "audio/ChannelCore.h"

#include <algorithm>
#include <cstring>

namespace tessora {

namespace {

uint8_t SilenceByte(uint32_t bitsPerSample) { return bitsPerSample == 8 ? 0x80 : 0x00; }

}  // namespace

int64_t ChannelCore::EndDistance(uint32_t cursor) const {
    int64_t distance = int64_t(endPos_) - int64_t(cursor);
    if (distance <= 0) distance += bufferSize_;
    return distance;
}

void ChannelCore::Refill() {
    CreateBuffer();
    const uint32_t cursor = PlayCursor();
    if (!primed_) {
        const uint32_t decoded = UsePrefill();
        Fill(decoded, bufferSize_ - decoded);
        primed_ = true;
        ArmEndDetection(cursor);
        return;  // the whole ring is ahead of the cursor; WritePos stays 0
    }
    if (!dataHeld_) {
        if (writePos_ > cursor) {
            Fill(writePos_, bufferSize_ - writePos_);
            Fill(0, cursor);
        } else {
            Fill(writePos_, cursor - writePos_);
        }
        writePos_ = cursor;
        ArmEndDetection(cursor);
        return;
    }
    // The lent bytes of Mirror must stay as they are: only keep the device from running dry.
    int64_t ahead = int64_t(writePos_) - int64_t(cursor);
    if (ahead <= 0) ahead += bufferSize_;
    if (ahead >= chunkSize_) return;
    if (writePos_ + chunkSize_ > bufferSize_) {
        const uint32_t first = bufferSize_ - writePos_;
        FillSilence(writePos_, first);
        FillSilence(0, chunkSize_ - first);
    } else {
        FillSilence(writePos_, chunkSize_);
    }
    writePos_ += chunkSize_;
    if (writePos_ >= bufferSize_) writePos_ -= bufferSize_;
}

// Copies the sound OpenAsync decoded to the start of the ring; returns its bytes.
uint32_t ChannelCore::UsePrefill() {
    if (prefill_.empty()) return 0;
    const uint32_t bytes = std::min(uint32_t(prefill_.size()), bufferSize_);
    CopyToDevice(0, bytes, prefill_.data());
    // The reader's last block is the prefill itself.
    positions_.Record(0, int32_t(bytes), reader_->LastSampleStart(), reader_->LastSampleEnd());
    std::vector<uint8_t>().swap(prefill_);
    return bytes;
}

void ChannelCore::DropPrefill() { std::vector<uint8_t>().swap(prefill_); }

void ChannelCore::ArmEndDetection(uint32_t cursor) {
    // Written behind the cursor, the end lies ahead of it; from now on every look finds it
    // nearer until the cursor passes it, which makes the distance jump up. However short the
    // file, the end is noticed at the first look after its last sample.
    if (endPos_ == -1 || endArmed_) return;
    endArmed_ = true;
    lastEndDistance_ = uint32_t(endPos_) == cursor ? 0 : EndDistance(cursor);
    LookAgainAtTheEnd();
}

void ChannelCore::LookAgainAtTheEnd() {
    // Just after the last sample is due, so that whatever follows the file follows at once.
    const uint64_t bytesPerSecond = uint64_t(sampleRate_) * blockAlign_;
    const uint64_t untilEndMs = bytesPerSecond ? uint64_t(lastEndDistance_) * 1000 / bytesPerSecond + 2 : period_;
    nextWaitMs_ = uint32_t(std::clamp<uint64_t>(untilEndMs, 1, period_));
}

void ChannelCore::Fill(uint32_t offset, uint32_t count) {
    bool rewoundWithoutData = false;  // a looping file that gives nothing after a rewind has ended
    while (count > 0) {
        if (endPos_ != -1) {
            FillSilence(offset, count);
            return;
        }
        const uint32_t piece = std::min(count, uint32_t(scratch_.size()));
        const uint32_t got = reader_->Read(scratch_.data(), piece);
        if (got > piece) MIXER_ASSERT_FAIL("Read from file more than asked");
        if (got > 0) {
            CopyToDevice(offset, got, scratch_.data());
            positions_.Record(int32_t(offset), int32_t(offset + got), reader_->LastSampleStart(),
                              reader_->LastSampleEnd());
            offset += got;
            count -= got;
            rewoundWithoutData = false;
        }
        if (got < piece) {
            // The file has ended inside this range.
            if (!loop_ || rewoundWithoutData) endPos_ = int32_t(offset);
            reader_->Seek(0);
            rewoundWithoutData = true;
        }
    }
}

void ChannelCore::FillSilence(uint32_t offset, uint32_t count) {
    CopyToDevice(offset, count, nullptr);
    const MediaTime last = reader_->LastSampleEnd();
    positions_.Record(int32_t(offset), int32_t(offset + count), last, last);
}

void ChannelCore::CopyToDevice(uint32_t offset, uint32_t count, const uint8_t* source) {
    uint8_t* region = nullptr;
    uint32_t length = 0;
    CheckBuffer(buffer_->Lock(offset, count, region, length));
    if (length != count) {
        buffer_->Unlock(region, length);
        MIXER_ASSERT_FAIL("Locked different size from requested");
    }
    if (source)
        std::memcpy(region, source, count);
    else
        std::memset(region, SilenceByte(bitsPerSample_), count);
    CheckAudioResult(buffer_->Unlock(region, length));
}

}  // namespace tessora

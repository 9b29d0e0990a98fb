/*
 * Runs one mixer channel: it holds the file reader, asks the mixer's device for a buffer, and
 * moves playback between Stopped, Playing and Paused. Most public calls take lock_ through TryLock
 * with a timeout and quietly do nothing when they cannot get it, so a tick stuck in a read does
 * not block the caller. A detached thread keeps the core alive through shared_from_this and runs
 * the updates. Leave clears the owner and wakes that thread to end, and whichever of them holds
 * lock_ closes the file. A lost buffer is raised as BufferLostSignal by CheckBuffer and ends in
 * HandleBufferLost.
 */
#include "audio/ChannelCore.h"

#include "audio/ChannelFormat.h"

#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace tessora {

using namespace channel_format;

namespace {

// Raises `kept` to `high` when higher; `kept` may be taken meanwhile on another thread.
void KeepPeak(std::atomic<float>& kept, float high) {
    // A compare-exchange loop, because another thread may exchange the peak meanwhile.
    float now = kept.load();
    while (high > now && !kept.compare_exchange_weak(now, high)) {
    }
}

// Bytes the decoder delivers per piece on their way into the device buffer (about 0.19 s of
// 44.1 kHz 16-bit stereo sound).
constexpr uint32_t kScratchBytes = 32 * 1024;

}  // namespace

ChannelCore::ChannelCore(TSoundMixer* mixer, TSoundMixerChannel* owner, QObject* notifier)
    : mixer_(mixer), owner_(owner), notifier_(notifier) {
    positions_.Clear();
    ResetPlayback();
}

void ChannelCore::StartThread() {
    // Detached: the thread holds the core, and the channel never waits for it.
    std::thread([self = shared_from_this()] {
        self->RunUpdates();
        // The channel has gone: what it left open closes here.
        std::lock_guard lock(self->lock_);
        try {
            self->CloseFile();
        } catch (const std::exception& e) {
            qWarning("tessora: closing a sound channel: %s", e.what());
        }
    }).detach();
}

void ChannelCore::Leave() {
    {
        std::lock_guard lock(ownerMutex_);
        owner_ = nullptr;
        notifier_ = nullptr;
    }
    // Silent at once unless a tick is running (perhaps stuck in a read): then after that tick.
    if (lock_.try_lock()) {
        std::lock_guard held(lock_, std::adopt_lock);
        try {
            CloseFile();
        } catch (const std::exception& e) {
            qWarning("tessora: closing a sound channel: %s", e.what());
        }
    }
    {
        std::lock_guard lock(wakeMutex_);
        // Set under wakeMutex_, so the update thread cannot miss this wake between its check and
        // its wait.
        terminate_ = true;
    }
    wakeEvent_.notify_all();
}

ChannelCore::Lock ChannelCore::TryLock() {
    // The lock is not held when it was not got within kLockWaitMs; callers test it and return.
    return Lock(lock_, std::chrono::milliseconds(kLockWaitMs));
}

void ChannelCore::Open(const QString& fileName) {
    auto lock = TryLock();
    if (!lock) return;
    CloseFile();
    {
        std::lock_guard pending(pendingMutex_);
        pendingEnds_ = 0;  // an end of the previous file is no news for this one
    }
    // An empty name only closes. If the reader's constructor throws, fileName_ stays as CloseFile
    // left it, cleared.
    if (!fileName.isEmpty()) TakeReader(std::make_unique<TAudioFileReader>(fileName));
    fileName_ = fileName;
}

bool ChannelCore::TakeOpened(std::unique_ptr<TAudioFileReader>& reader, std::vector<uint8_t>& prefill,
                             const QString& fileName, std::chrono::milliseconds patience) {
    // On false, nothing has changed and the caller keeps `reader` and `prefill`.
    Lock lock(lock_, patience);
    if (!lock) return false;
    CloseFile();
    {
        std::lock_guard pending(pendingMutex_);
        pendingEnds_ = 0;
    }
    TakeReader(std::move(reader));
    prefill_ = std::move(prefill);
    fileName_ = fileName;
    return true;
}

void ChannelCore::TakeReader(std::unique_ptr<TAudioFileReader> reader) {
    // CheckPlayable runs before any field is set; if it throws, reader_ stays empty after the
    // earlier CloseFile.
    length_ = CheckPlayable(*reader);
    const WaveFormatEx& format = reader->WaveFormat();
    sampleRate_ = format.nSamplesPerSec;
    channels_ = format.nChannels;
    bitsPerSample_ = format.wBitsPerSample;
    blockAlign_ = format.nBlockAlign;
    reader_ = std::move(reader);
}

void ChannelCore::ResetPlayback() {
    state_ = Stopped;
    ended_ = false;
    writePos_ = 0;
    primed_ = endArmed_ = dataHeld_ = false;
    endPos_ = -1;
    lastEndDistance_ = 0;
    chunkSize_ = 0;
    positions_.Clear();
}

bool ChannelCore::CloseBuffer(std::chrono::milliseconds patience) {
    Lock lock(lock_, patience);
    if (!lock) return false;
    CloseBuffer();
    return true;
}

void ChannelCore::CloseBuffer() {
    // A failure of Stop is kept, so the buffer is still stopped, its peak kept and it is released;
    // the failure is raised only at the end.
    std::exception_ptr failure;
    if (buffer_) {
        try {
            Stop();
        } catch (...) {
            failure = std::current_exception();
        }
        buffer_->Stop();
        KeepPeak(keptPeak_, buffer_->TakePeak());
        // While dataHeld_ is set the buffer moves to lentBuffer_ instead of being destroyed.
        if (dataHeld_)
            lentBuffer_ = std::move(buffer_);
        else
            buffer_.reset();
    }
    SetActive(false);
    // Swapping with an empty vector frees the scratch memory, which clear() would keep.
    std::vector<uint8_t>().swap(scratch_);
    ResetPlayback();
    if (failure) std::rethrow_exception(failure);
}

float ChannelCore::TakeOutputPeak() {
    {
        auto lock = TryLock();
        if (lock && buffer_) KeepPeak(keptPeak_, buffer_->TakePeak());
    }
    // Exchanging with 0 makes each call report the peak reached since the previous call.
    return keptPeak_.exchange(0.0f);
}

void ChannelCore::CloseFile() {
    CloseBuffer();
    DropPrefill();
    reader_.reset();
    volume_ = 0;
    pan_ = 0;
    loop_ = false;
    fileName_.clear();
    length_ = sampleRate_ = channels_ = bitsPerSample_ = blockAlign_ = 0;
}

void ChannelCore::CreateBuffer() {
    if (buffer_) return;
    if (!reader_) throw std::runtime_error("No file opened");
    const uint64_t bytesPerSecond = BytesPerSecond(reader_->WaveFormat());
    const uint32_t bufferSize = RingBytes(reader_->WaveFormat(), kBufferTime);
    // With period_ 50 and 176400 bytes per second the figure is 50*200*176400/100000 = 17640
    // bytes, and never less than one block.
    const uint32_t chunkSize =
        std::max(blockAlign_, WholeFrames(uint64_t(period_) * 200 * bytesPerSecond / 100000, blockAlign_));

    std::shared_ptr<AudioDevice> device = mixer_->GetDevice();
    std::unique_ptr<AudioDeviceBuffer> buffer;
    // Members are set only after every result check has passed, so a failure leaves buffer_ empty
    // and the next call tries again.
    CheckAudioResult(device->CreateBuffer(PcmFormat{sampleRate_, uint16_t(channels_), uint16_t(bitsPerSample_)},
                                          bufferSize, buffer));
    CheckAudioResult(buffer->SetVolume(volume_));
    CheckAudioResult(buffer->SetPan(pan_));
    scratch_.resize(std::max(blockAlign_, WholeFrames(kScratchBytes, blockAlign_)));
    bufferSize_ = bufferSize;
    chunkSize_ = chunkSize;
    buffer_ = std::move(buffer);
}

void ChannelCore::Play() {
    auto lock = TryLock();
    if (!lock) return;
    if (state_ == Playing) return;
    {
        std::lock_guard pending(pendingMutex_);
        pendingEnds_ = 0;  // the owner has moved on from an earlier end
    }
    try {
        CreateBuffer();
        // Refills only an unprimed buffer, so resuming after Pause plays what is already buffered.
        if (!primed_) Refill();
        CheckBuffer(buffer_->Play());
    } catch (const BufferLostSignal&) {
        HandleBufferLost();
        return;
    }
    state_ = Playing;
    ended_ = false;
    SetActive(true);
}

void ChannelCore::Pause() {
    auto lock = TryLock();
    if (!lock) return;
    // Unlike Stop, Pause creates the buffer even when nothing is playing.
    CreateBuffer();
    if (state_ != Playing) return;
    SetActive(false);
    CheckAudioResult(buffer_->Stop());
    state_ = Paused;
}

void ChannelCore::Stop() {
    auto lock = TryLock();
    if (!lock || !buffer_) return;
    SetActive(false);
    CheckAudioResult(buffer_->Stop());
    state_ = Stopped;
    ended_ = false;
    // The buffer cursor and the reader both go back to the start, and any sound decoded ahead is
    // dropped.
    CheckAudioResult(buffer_->SetCurrentPosition(0));
    writePos_ = 0;
    primed_ = false;
    endPos_ = -1;
    endArmed_ = false;
    DropPrefill();
    reader_->Seek(0);
}

void ChannelCore::Seek(uint32_t ms) {
    auto lock = TryLock();
    if (!lock || !reader_) return;
    // The channel is left stopped at the new place; Play must start it again.
    Stop();
    DropPrefill();
    reader_->Seek(MediaTime(ms) * kMediaUnitsPerMs);
}

uint32_t ChannelCore::Position() {
    auto lock = TryLock();
    if (!lock) return 0;
    if (primed_) {
        if (!buffer_) MIXER_ASSERT_FAIL("Assertion failure");
        try {
            // The buffer cursor is mapped to file time through positions_, and a negative result
            // reads as 0.
            return uint32_t(std::max<int64_t>(0, positions_.GetPosTime(int32_t(PlayCursor()))));
        } catch (const BufferLostSignal&) {
            HandleBufferLost();
        }
    }
    if (!reader_) return 0;
    // The reader stands after the sound decoded ahead; that sound starts where it read from.
    const MediaTime at = prefill_.empty() ? reader_->Position() : reader_->LastSampleStart();
    return uint32_t(at / kMediaUnitsPerMs);
}

void ChannelCore::SetVolume(int32_t volume) {
    auto lock = TryLock();
    if (!lock) return;
    // Valid volumes run from -10000 to 0; anything else raises EDirectXError for InvalidParam and
    // is not stored.
    if (volume < -10000 || volume > 0) CheckAudioResult(audio_result::InvalidParam);
    volume_ = volume;
    if (buffer_) CheckAudioResult(buffer_->SetVolume(volume));
}

uint32_t ChannelCore::PlayCursor() {
    uint32_t cursor = 0;
    CheckBuffer(buffer_->GetCurrentPosition(cursor));
    return cursor;
}

void ChannelCore::CheckBuffer(AudioResult result) {
    // Only buffer loss becomes BufferLostSignal, for the callers that catch it; every other
    // failure raises EDirectXError.
    if (result == audio_result::BufferLost) throw BufferLostSignal{};
    CheckAudioResult(result);
}

void ChannelCore::HandleBufferLost() {
    // The buffer goes first; the owner's handler then runs with the channel already closed down to
    // its file.
    CloseBuffer();
    // Under ownerMutex_: the channel cannot go while its handler runs.
    std::lock_guard lock(ownerMutex_);
    // Called only while the channel is still attached; after Leave, owner_ is null.
    if (owner_ && owner_->OnBufferLost) owner_->OnBufferLost(owner_);
}

}  // namespace tessora

#pragma once
// What a mixer channel shares with its update thread: the file, the device buffer, the ring's
// bookkeeping and the notifications on their way to the owner. The channel and the thread each
// hold it. When the channel goes, the thread closes the file and ends by itself: a thread stuck
// in a read on a share that stopped answering holds up nothing on the owner's thread.

#include "audio/AudioErrors.h"
#include "audio/AudioFileRead.h"
#include "audio/AudioOutput.h"
#include "audio/PositionTimes.h"
#include "audio/ReentrantTimedLock.h"
#include "audio/SoundMixerChannel.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tessora {

class ChannelCore : public std::enable_shared_from_this<ChannelCore> {
public:
    using TState = TSoundMixerChannel::TState;
    static constexpr TState Stopped = TSoundMixerChannel::Stopped;
    static constexpr TState Playing = TSoundMixerChannel::Playing;
    static constexpr TState Paused = TSoundMixerChannel::Paused;
    static constexpr int kLockWaitMs = TSoundMixerChannel::kLockWaitMs;
    static constexpr uint32_t kBufferTime = TSoundMixerChannel::kBufferTime;

    ChannelCore(TSoundMixer* mixer, TSoundMixerChannel* owner, QObject* notifier);
    // Starts the update thread, which holds the core until it ends.
    void StartThread();
    // The channel is going: nothing reaches it from now on, and the update thread closes the
    // file and ends (at once when idle; after its tick when in one). The sound stops here when
    // no tick is running.
    void Leave();

    // The commands of TSoundMixerChannel, on the owner's thread.
    void Open(const QString& fileName);
    // These two cannot skip their work as the other commands do when a tick holds the channel:
    // they wait up to `patience` for it, and say false, having done nothing, if it is not free
    // by then (a tick stuck in a read of a share that stopped answering).
    bool TakeOpened(std::unique_ptr<TAudioFileReader>& reader, std::vector<uint8_t>& prefill, const QString& fileName,
                    std::chrono::milliseconds patience);
    bool CloseBuffer(std::chrono::milliseconds patience);
    void Play();
    void Pause();
    void Stop();
    void Seek(uint32_t ms);
    uint32_t Position();
    void SetVolume(int32_t volume);
    const uint8_t* Mirror();
    TPlayingData GetPlayingData(uint32_t offset, uint32_t count);
    void ReleasePlayingData();
    float TakeOutputPeak();
    // One notification for the owner: an error (non-empty), else whether the file ended.
    void TakeNotification(QString& error, bool& ended);

    // Read by the owner's thread; written under lock_ by the commands it gives.
    QString fileName_;
    std::atomic<bool> loop_{false};
    uint32_t sampleRate_ = 0, channels_ = 0, bitsPerSample_ = 0, blockAlign_ = 0;
    uint32_t length_ = 0;
    uint32_t bufferSize_ = 0;
    int32_t volume_ = 0;
    std::atomic<TState> state_{Stopped};
    std::atomic<bool> ended_{false};

private:
    friend class StuckTickForTests;
    struct BufferLostSignal {};
    using Lock = std::unique_lock<ReentrantTimedLock>;

    Lock TryLock();
    void TakeReader(std::unique_ptr<TAudioFileReader> reader);
    uint32_t UsePrefill();
    void DropPrefill();
    void ArmEndDetection(uint32_t cursor);
    void LookAgainAtTheEnd();
    // Under lock_, as every private member.
    void CloseFile();
    void CloseBuffer();
    void ResetPlayback();
    void CreateBuffer();
    void Refill();
    void Fill(uint32_t offset, uint32_t count);
    void FillSilence(uint32_t offset, uint32_t count);
    void CopyToDevice(uint32_t offset, uint32_t count, const uint8_t* source);
    uint32_t PlayCursor();
    int64_t EndDistance(uint32_t cursor) const;
    void CheckBuffer(AudioResult result);
    void HandleBufferLost();
    void StopAfterError(const QString& message);
    void Tick();
    void RunUpdates();
    void SetActive(bool active);
    void PostNotification();

    TSoundMixer* mixer_;
    std::unique_ptr<AudioDeviceBuffer> buffer_;
    bool dataHeld_ = false;
    bool primed_ = false;
    bool endArmed_ = false;  // EndPos is ahead of the cursor, lastEndDistance_ away at the last look
    int64_t lastEndDistance_ = 0;
    uint32_t chunkSize_ = 0;
    uint32_t writePos_ = 0;
    uint32_t lastRefillTick_ = 0;
    int32_t pan_ = 0;
    int32_t endPos_ = -1;
    std::unique_ptr<TAudioFileReader> reader_;
    std::atomic<float> keptPeak_{0.0f};  // of buffers dropped since TakeOutputPeak
    TPositionTimes positions_;
    // Decoded sound on its way into the device buffer, a piece at a time: the device never waits
    // for the decoder.
    std::vector<uint8_t> scratch_;
    // The first ring of sound, decoded by OpenAsync; the reader stands just after it.
    std::vector<uint8_t> prefill_;
    // A device buffer dropped while its bytes were lent: kept until the borrower is done.
    std::unique_ptr<AudioDeviceBuffer> lentBuffer_;
    ReentrantTimedLock lock_;

    // The update thread.
    const uint32_t period_ = kBufferTime / 10;
    // Until the next tick: a period, or less when the end of the file's data is due sooner.
    std::atomic<uint32_t> nextWaitMs_{kBufferTime / 10};
    std::mutex wakeMutex_;
    std::condition_variable wakeEvent_;
    bool wakeSignalled_ = false;
    bool terminate_ = false;
    std::atomic<bool> active_{false};

    // Notifications waiting for the owner's thread.
    std::mutex pendingMutex_;
    int pendingEnds_ = 0;
    QStringList pendingErrors_;

    // The channel and its notifier while they are there; null once the channel has gone.
    std::mutex ownerMutex_;
    TSoundMixerChannel* owner_;
    QObject* notifier_;
};

}  // namespace tessora

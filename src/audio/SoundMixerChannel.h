#pragma once
// A mixer channel streams one audio file into a 4-second looping buffer on its mixer's output,
// refilled behind the play cursor by its own thread. Its jobs live in files of their own:
// the commands here (SoundMixerChannel.cpp), the open off the owner's thread (ChannelOpen.cpp),
// the notifications to the owner's thread (ChannelNotifier.cpp); and, in the state the channel
// shares with its update thread (ChannelCore.h), playback and the device buffer (ChannelCore.cpp),
// filling the ring and watching for the end (ChannelRing.cpp), lending bytes to the level meters
// (ChannelLending.cpp) and the update thread itself (ChannelUpdateThread.cpp).

#include "audio/AudioErrors.h"
#include "audio/AudioFileRead.h"
#include "audio/ChannelOpen.h"
#include "audio/SoundMixer.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tessora {

// Two regions of sound about to be played, lent by GetPlayingData.
struct TPlayingData {
    const uint8_t* Data1 = nullptr;
    uint32_t Length1 = 0;
    const uint8_t* Data2 = nullptr;
    uint32_t Length2 = 0;
};

class ChannelCore;
class ChannelNotifier;

class TSoundMixerChannel {
public:
    enum TState : uint8_t { Stopped = 0, Playing = 1, Paused = 2 };
    using Notify = std::function<void(TSoundMixerChannel*)>;

    static constexpr uint32_t kBufferTime = 4000;
    static constexpr int kLockWaitMs = 250;
    // A command that cannot skip its work (closing the buffer, taking an opened file) waits this
    // long for a tick; a tick that holds the channel longer is stuck in a read, and is left behind.
    static constexpr int kStuckTickMs = 2000;
    // An open that has not finished by then is given up (a network share that stopped answering).
    static constexpr int kOpenTimeoutMs = 5000;
    using OpenDone = std::function<void(const TOpenResult&)>;

    explicit TSoundMixerChannel(TSoundMixer* mixer);
    ~TSoundMixerChannel();
    TSoundMixerChannel(const TSoundMixerChannel&) = delete;
    TSoundMixerChannel& operator=(const TSoundMixerChannel&) = delete;

    void Open(const QString& fileName);  // an empty name only closes
    // Closes what was open, then opens the file on a thread of its own: the reader is made, the
    // format checked and the first ring of sound decoded there, so nothing on the calling thread
    // waits for a file system. `done` follows on the owner's thread, through its event loop,
    // with the file open (Stopped) or the reason it is not; after kOpenTimeoutMs it follows with
    // a time-out and the late result is dropped. Open, another OpenAsync and destruction abandon
    // a pending open: its `done` is never called. With `knownFailure`, a file that still looks
    // as stamped there fails with that error again without being read.
    void OpenAsync(const QString& fileName, OpenDone done, std::optional<TOpenResult> knownFailure = std::nullopt);
    // The file OpenAsync is opening; empty when none.
    const QString& OpeningFile() const { return openingFile_; }
    void Play();
    void Pause();
    void Stop();
    void Seek(uint32_t ms);
    uint32_t Position();
    int32_t Volume() const;
    void SetVolume(int32_t volume);
    bool Loop() const;
    void SetLoop(bool loop);
    TState State() const;
    // The file played to its end and has not been played, sought or stopped since. Its end
    // notification may still be on its way to the owner, or dropped by a later Play.
    bool Ended() const;

    uint32_t Length() const;
    const QString& FileName() const;
    uint32_t SampleRate() const;
    uint32_t Channels() const;
    uint32_t BitsPerSample() const;
    uint32_t BlockAlign() const;
    uint32_t BufferTime() const { return kBufferTime; }
    uint32_t BufferSize() const;
    // What was written to the device buffer, or null without a buffer. Its bytes change under
    // the update thread: read them through GetPlayingData.
    const uint8_t* Mirror();
    TSoundMixer* Mixer() const { return mixer_; }

    // Lends the `count` bytes that play `offset` bytes after the cursor; empty when none.
    TPlayingData GetPlayingData(uint32_t offset, uint32_t count);
    void ReleasePlayingData();

    // Drops the device buffer; the file stays open, rewound to 0. A tick stuck in a read for
    // kStuckTickMs is left behind instead, and the channel has nothing open.
    void CloseBuffer();

    // The highest level of any sample the channel sent to its output since the last call, at its
    // volume, as a fraction of full scale (0..1): measured where the samples go out, so that a
    // sound of any length counts. The next call counts afresh.
    float TakeOutputPeak();

    int Tag = 0;
    // On the owner's thread, after the channel has stopped and rewound itself at the end.
    Notify OnEnd;
    // On the thread that met the loss, after the buffer has been dropped; never once the channel
    // is gone (its destruction waits for a call under way, the one wait it has on the owner).
    Notify OnBufferLost;
    // On the owner's thread, when a refill failed; the channel has been stopped.
    std::function<void(TSoundMixerChannel*, const QString&)> OnError;

private:
    friend class ChannelCore;
    friend class ChannelNotifier;
    friend class StuckTickForTests;

    void AbandonOpen();
    void FinishOpen(std::shared_ptr<ChannelOpenJob> job);
    void OpenTimedOut(uint64_t generation);
    void LeaveStuckCore();
    void DeliverNotifications();

    TSoundMixer* mixer_;
    // What the channel shares with its update thread, which may outlive the channel.
    std::shared_ptr<ChannelCore> core_;
    std::unique_ptr<ChannelNotifier> notifier_;

    // The open running off the owner's thread.
    std::shared_ptr<ChannelOpens> opens_;
    QString openingFile_;
    OpenDone openDone_;
    uint64_t openGeneration_ = 0;
};

}  // namespace tessora

#pragma once
// The sound channel a player drives: a mixer channel on the channel's sound card, or a fake that
// plays in simulated time in tests.

#include "audio/ChannelOpen.h"
#include "audio/SoundMixerChannel.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tessora {

class PlayerChannel {
public:
    enum State : uint8_t { Stopped = 0, Playing = 1, Paused = 2 };
    virtual ~PlayerChannel() = default;
    virtual void Open(const QString& fileName) = 0;  // an empty name closes; raises on a bad file
    // Opens without waiting for the file system, as TSoundMixerChannel::OpenAsync does: `done`
    // follows on the GUI thread; Open or another OpenAsync abandons it.
    virtual void OpenAsync(const QString& fileName, std::function<void(const TOpenResult&)> done,
                           std::optional<TOpenResult> knownFailure) = 0;
    // The file OpenAsync is opening; empty when none.
    virtual QString OpeningFile() const = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;                          // and rewinds
    virtual void Seek(uint32_t ms) = 0;
    virtual void SetVolume(int32_t volume) = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual bool Loop() const = 0;
    virtual State GetState() const = 0;
    // The file played to its end and nothing has played, sought or stopped it since; its end
    // notification may still be on its way, or may have been dropped by a later Play.
    virtual bool Ended() const = 0;
    // The channel's sound card is not among the outputs: it plays on the default output.
    virtual bool OnDefaultOutputInstead() const { return false; }
    // The sound outputs are not up yet (a sound server that starts late): what plays is lost.
    virtual bool WaitingForOutputs() const { return false; }
    // Called at every tick: once the outputs have come up, moves to the channel's own sound
    // card, a file that is playing or paused keeping its place.
    virtual void FollowOutputs() {}
    virtual QString FileName() const = 0;
    virtual uint32_t Length() const = 0;    // ms
    virtual uint32_t Position() = 0;        // ms
    virtual uint32_t SampleRate() const = 0;
    virtual uint32_t Channels() const = 0;
    virtual uint32_t BitsPerSample() const = 0;
    virtual uint32_t BlockAlign() const = 0;
    // Lends up to `count` bytes of the sound about to be played; ReleasePlayingData ends the loan.
    virtual TPlayingData GetPlayingData(uint32_t offset, uint32_t count) = 0;
    virtual void ReleasePlayingData() = 0;
    // The highest level of any sample sent to the output since the last call, 0..1 of full
    // scale (see TSoundMixerChannel::TakeOutputPeak); a channel that does not measure says 0.
    virtual float TakeOutputPeak() { return 0; }
    // Called on the GUI thread when a file has played to its end (the channel stopped and rewound).
    std::function<void()> OnEnd;
    // Called on the GUI thread when the file could not be read on while playing (the channel
    // has stopped); the text says why.
    std::function<void(const QString& message)> OnError;
};

// Makes the channel of a player on sound card `soundCard`; `tag` is the channel index.
using PlayerChannelFactory = std::function<std::unique_ptr<PlayerChannel>(int soundCard, int tag)>;
// The real one: a TSoundMixer on that card with one TSoundMixerChannel.
PlayerChannelFactory MixerChannelFactory();

}  // namespace tessora

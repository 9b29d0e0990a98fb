#include "audio/SoundMixerChannel.h"

#include "audio/ChannelCore.h"
#include "audio/ChannelNotifier.h"

namespace tessora {

TSoundMixerChannel::TSoundMixerChannel(TSoundMixer* mixer) : mixer_(mixer) {
    notifier_ = std::make_unique<ChannelNotifier>(this);
    core_ = std::make_shared<ChannelCore>(mixer, this, notifier_.get());
    core_->StartThread();
    opens_ = std::make_shared<ChannelOpens>();
    mixer_->Attach(this);
}

TSoundMixerChannel::~TSoundMixerChannel() {
    opens_->wanted = 0;  // an open still running closes what it made on its own thread
    mixer_->Detach(this);
    // Nothing here waits for the update thread: one stuck in a read finishes alone.
    core_->Leave();
    core_.reset();
    notifier_.reset();
}

void TSoundMixerChannel::Open(const QString& fileName) {
    AbandonOpen();
    core_->Open(fileName);
}

void TSoundMixerChannel::Play() { core_->Play(); }
void TSoundMixerChannel::Pause() { core_->Pause(); }
void TSoundMixerChannel::Stop() { core_->Stop(); }
void TSoundMixerChannel::Seek(uint32_t ms) { core_->Seek(ms); }
uint32_t TSoundMixerChannel::Position() { return core_->Position(); }
int32_t TSoundMixerChannel::Volume() const { return core_->volume_; }
void TSoundMixerChannel::SetVolume(int32_t volume) { core_->SetVolume(volume); }
bool TSoundMixerChannel::Loop() const { return core_->loop_; }
void TSoundMixerChannel::SetLoop(bool loop) { core_->loop_ = loop; }
TSoundMixerChannel::TState TSoundMixerChannel::State() const { return core_->state_; }
bool TSoundMixerChannel::Ended() const { return core_->ended_; }
uint32_t TSoundMixerChannel::Length() const { return core_->length_; }
const QString& TSoundMixerChannel::FileName() const { return core_->fileName_; }
uint32_t TSoundMixerChannel::SampleRate() const { return core_->sampleRate_; }
uint32_t TSoundMixerChannel::Channels() const { return core_->channels_; }
uint32_t TSoundMixerChannel::BitsPerSample() const { return core_->bitsPerSample_; }
uint32_t TSoundMixerChannel::BlockAlign() const { return core_->blockAlign_; }
uint32_t TSoundMixerChannel::BufferSize() const { return core_->bufferSize_; }
const uint8_t* TSoundMixerChannel::Mirror() { return core_->Mirror(); }
TPlayingData TSoundMixerChannel::GetPlayingData(uint32_t offset, uint32_t count) {
    return core_->GetPlayingData(offset, count);
}
void TSoundMixerChannel::ReleasePlayingData() { core_->ReleasePlayingData(); }
void TSoundMixerChannel::CloseBuffer() {
    if (!core_->CloseBuffer(std::chrono::milliseconds(kStuckTickMs))) LeaveStuckCore();
}

void TSoundMixerChannel::LeaveStuckCore() {
    // The stuck core closes its file and ends on its own thread once its read returns; the
    // channel goes on at once with a core of its own, with nothing open.
    qWarning("tessora: a sound channel's reading of \"%s\" has not answered for %d ms; the channel starts afresh",
             qUtf8Printable(core_->fileName_), kStuckTickMs);
    core_->Leave();
    core_ = std::make_shared<ChannelCore>(mixer_, this, notifier_.get());
    core_->StartThread();
}
float TSoundMixerChannel::TakeOutputPeak() { return core_->TakeOutputPeak(); }

}  // namespace tessora

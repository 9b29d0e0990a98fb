/*
 * Holds one output device and the list of attached channels. The device is opened on demand with
 * the mixer's format settings and dropped when it is lost or closed; each open or release calls
 * DeviceChanged. The device list is cached per output-layer generation and shared by all mixers.
 */
#include "audio/SoundMixer.h"

#include "audio/AudioErrors.h"
#include "audio/SoundMixerChannel.h"

#include <QtDebug>

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>

namespace tessora {

namespace {

struct DeviceLists {
    QStringList names;
    QStringList ids;
};

// Listed once, and again only when the outputs behind the layer are replaced.
DeviceLists Devices() {
    static std::mutex mutex;
    static std::optional<uint64_t> listedGeneration;
    static DeviceLists lists;
    AudioOutput& output = AudioOutput::System();
    // One lock guards the cache; the lists are returned by copy so that callers use them outside
    // it.
    std::lock_guard lock(mutex);
    const uint64_t generation = output.Generation();
    if (listedGeneration != generation) {
        DeviceLists built;
        for (const auto& device : output.Devices()) {
            built.names << device.name;
            built.ids << device.id;
        }
        lists = std::move(built);
        listedGeneration = generation;
    }
    return lists;
}

}  // namespace

TSoundMixer::TSoundMixer(QObject* owner) : QObject(owner) {}

TSoundMixer::~TSoundMixer() {
    try {
        // A failing close is only logged, since a destructor must not throw. The channels are
        // deleted afterwards, each removing itself from channels_ through Detach.
        CloseDevice();
    } catch (const std::exception& e) {
        qWarning("tessora: closing a sound device: %s", e.what());
    }
    while (!channels_.empty()) delete channels_.back();  // each detaches itself
}

void TSoundMixer::SetFrequency(int32_t value) { frequency_ = std::clamp(value, 100, 100000); }

void TSoundMixer::SetSpeakerConfig(uint32_t value) {
    if (device_) CheckAudioResult(device_->SetSpeakerConfig(value));
    speakerConfig_ = value;
}

QStringList TSoundMixer::DeviceNames() { return Devices().names; }
QStringList TSoundMixer::DeviceGuids() { return Devices().ids; }
int TSoundMixer::DeviceCount() { return int(DeviceNames().size()); }
QString TSoundMixer::DeviceName(int index) { return DeviceNames().value(index); }

void TSoundMixer::SetDeviceIndex(int index) {
    // Out-of-range indices, including any index when no outputs are listed, leave deviceIndex_
    // unchanged.
    if (index >= 0 && index < DeviceGuids().size()) deviceIndex_ = index;
}

void TSoundMixer::OpenDevice() {
    if (device_) {
        // An open device is kept unless it reports lost; then it is released, announced, and
        // reopened below.
        if (!device_->IsLost()) return;
        // The output went away (its buffers have reported lost): try it afresh.
        device_.reset();
        DeviceChanged();
    }
    if (DeviceGuids().isEmpty()) CheckAudioResult(audio_result::NoDriver);
    OpenRequest request;
    request.index = deviceIndex_;
    // Only at lNormal is the format left to the output. Otherwise it is requested, and the format
    // the device kept is copied back into the settings.
    request.askFormat = level_ != lNormal;
    request.format.sampleRate = uint32_t(frequency_);
    request.format.channels = stereo_ ? 2 : 1;
    request.format.bitsPerSample = bitsPerSample_ == bs8Bit ? 8 : 16;
    request.exclusive = level_ == lExclusive;
    std::shared_ptr<AudioDevice> device;
    CheckAudioResult(AudioOutput::System().Open(request, device));
    CheckAudioResult(device->SetSpeakerConfig(speakerConfig_));
    if (request.askFormat) {
        const PcmFormat kept = device->Format();
        stereo_ = kept.channels == 2;
        bitsPerSample_ = kept.bitsPerSample == 8 ? bs8Bit : bs16Bit;
        frequency_ = int32_t(kept.sampleRate);
    }
    device_ = std::move(device);
    DeviceChanged();
}

std::shared_ptr<AudioDevice> TSoundMixer::GetDevice() {
    OpenDevice();
    return device_;
}

void TSoundMixer::CloseDevice() {
    std::exception_ptr failure;
    // Iterates over a copy of the list. Every channel is tried even when one throws, the device is
    // released, and only then is the first failure rethrown.
    for (auto* channel : std::vector<TSoundMixerChannel*>(channels_)) {
        try {
            channel->CloseBuffer();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (device_) {
        device_.reset();
        DeviceChanged();
    }
    if (failure) std::rethrow_exception(failure);
}

void TSoundMixer::Attach(TSoundMixerChannel* channel) { channels_.push_back(channel); }

void TSoundMixer::Detach(TSoundMixerChannel* channel) { std::erase(channels_, channel); }

}  // namespace tessora

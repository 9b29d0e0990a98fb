#pragma once
// The mixer stands for one sound output, opened at its first buffer, and lists the outputs the
// output layer offers. Its channels (SoundMixerChannel.h) each stream one file into it.

#include "audio/AudioOutput.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessora {

enum TMixerBitsPerSample { bs8Bit = 0, bs16Bit = 1 };
enum TMixerLevel { lNormal = 0, lPriority = 1, lExclusive = 2 };

class TSoundMixerChannel;

class TSoundMixer : public QObject {
public:
    explicit TSoundMixer(QObject* owner = nullptr);
    ~TSoundMixer() override;

    // Called after the device has been opened and after it has been released.
    virtual void DeviceChanged() {}

    TMixerBitsPerSample BitsPerSample() const { return bitsPerSample_; }
    void SetBitsPerSample(TMixerBitsPerSample value) { bitsPerSample_ = value; }
    bool Stereo() const { return stereo_; }
    void SetStereo(bool value) { stereo_ = value; }
    int32_t Frequency() const { return frequency_; }
    void SetFrequency(int32_t value);  // clamped to 100..100000
    TMixerLevel Level() const { return level_; }
    void SetLevel(TMixerLevel value) { level_ = value; }
    uint32_t SpeakerConfig() const { return speakerConfig_; }
    void SetSpeakerConfig(uint32_t value);  // passed at once to an open device

    int Tag = 0;

    static int DeviceCount();
    static QString DeviceName(int index);
    // The device lists from the output layer, listed at first use and again when the layer's
    // outputs are replaced (a sound server that came up late).
    static QStringList DeviceNames();
    static QStringList DeviceGuids();

    int DeviceIndex() const { return deviceIndex_; }
    void SetDeviceIndex(int index);  // out-of-range values are ignored

    void OpenDevice();
    std::shared_ptr<AudioDevice> GetDevice();
    void CloseDevice();
    bool IsOpen() const { return device_ != nullptr; }

    const std::vector<TSoundMixerChannel*>& ChannelList() const { return channels_; }

private:
    friend class TSoundMixerChannel;
    void Attach(TSoundMixerChannel* channel);
    void Detach(TSoundMixerChannel* channel);

    TMixerBitsPerSample bitsPerSample_ = bs16Bit;
    bool stereo_ = true;
    int32_t frequency_ = 44100;
    TMixerLevel level_ = lPriority;
    uint32_t speakerConfig_ = 4;
    int deviceIndex_ = 0;
    bool exclusiveOpen_ = false;
    std::shared_ptr<AudioDevice> device_;
    std::vector<TSoundMixerChannel*> channels_;
};

}  // namespace tessora

/*
 * Mixes every playing ring buffer attached to one open output into that output's format.
 * CreateBuffer builds a RingBuffer and lists it in the mix. The buffer removes itself again when
 * destroyed. On the device's thread, Render zeroes a float accumulator and has each RingBuffer add
 * its frames, directly when the rates match and through a libswresample converter otherwise, then
 * clamps the sum to 8- or 16-bit samples. Callers fill a buffer between Lock and Unlock, which
 * hold the buffer's mutex across both calls, so mixing that buffer waits meanwhile. ExclusiveOpens
 * counts opens per output index so that an exclusive open excludes every other.
 */
#include "audio/AudioDeviceMix.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessora {

namespace {

// Only 8-bit (unsigned) and 16-bit (signed) formats get this far, since IsMixableFormat admits no
// others.
AVSampleFormat SampleFormatOf(const PcmFormat& format) {
    return format.bitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
}

// Hundredths of a decibel to an amplitude factor; -10000 is silence.
float GainOf(int32_t hundredthsDb) {
    // Anything at or below -10000 is exact silence rather than the tiny factor the formula would
    // give.
    if (hundredthsDb <= -10000) return 0.0f;
    // For example -600 hundredths (-6 dB) gives 10^(-0.3), about 0.50, and 0 gives 1.
    return float(std::pow(10.0, hundredthsDb / 2000.0));
}

// Converts from a buffer's format to interleaved float samples in the device's layout and rate.
SwrContext* MakeConverter(const PcmFormat& from, const PcmFormat& to) {
    AVChannelLayout inLayout, outLayout;
    av_channel_layout_default(&inLayout, from.channels);
    av_channel_layout_default(&outLayout, to.channels);
    SwrContext* swr = nullptr;
    int rc = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, int(to.sampleRate), &inLayout,
                                 SampleFormatOf(from), int(from.sampleRate), 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // A mono file sounds at its full level on both sides, as on a sound card; stereo into a mono
    // output is the mean of both sides.
    if (rc >= 0 && from.channels != to.channels) {
        // With one input column, mono to stereo copies the sample to both rows at 1.0; with stride
        // 2, stereo to mono takes one row of 0.5 and 0.5.
        static const double monoToStereo[] = {1.0, 1.0};
        static const double stereoToMono[] = {0.5, 0.5};
        rc = from.channels == 1 ? swr_set_matrix(swr, monoToStereo, 1) : swr_set_matrix(swr, stereoToMono, 2);
    }
    // On any failure the half-built context is freed and null returned, which CreateBuffer reports
    // as BadFormat.
    if (rc < 0 || swr_init(swr) < 0) {
        swr_free(&swr);
        return nullptr;
    }
    return swr;
}

}  // namespace

bool IsMixableFormat(const PcmFormat& format) {
    return (format.channels == 1 || format.channels == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) && format.sampleRate >= 100 &&
           format.sampleRate <= 384000;
}

// A looping buffer the caller fills and the device reads from cursor_, wrapping at its end; it
// holds a share of the mix so that Detach always has a mix to reach.
class RingBuffer : public AudioDeviceBuffer {
public:
    // `swr` converts to the device's format; null when the rates are the same, which is mixed
    // directly.
    RingBuffer(std::shared_ptr<DeviceMix> mix, const PcmFormat& format, uint32_t bytes, SwrContext* swr,
               bool lost)
        : mix_(std::move(mix)), format_(format), data_(bytes, format.bitsPerSample == 8 ? 0x80 : 0),
          swr_(swr), lost_(lost) {}

    ~RingBuffer() override {
        // Detaching comes first, under the mix's mutex, so Render cannot reach this buffer while
        // its members are being destroyed.
        mix_->Detach(this);
        swr_free(&swr_);
    }

    uint32_t Size() const override { return uint32_t(data_.size()); }
    const uint8_t* Bytes() const override { return data_.data(); }

    AudioResult GetCurrentPosition(uint32_t& playCursor) override {
        if (lost_) return audio_result::BufferLost;
        if (AudioResult failure = mix_->Failure()) return failure;
        std::lock_guard lock(mutex_);
        // Reports the position heard, not the read position, which runs ahead by what the
        // converter holds.
        playCursor = HeardCursor();
        return audio_result::Ok;
    }

    AudioResult SetCurrentPosition(uint32_t playCursor) override {
        std::lock_guard lock(mutex_);
        if (playCursor >= data_.size()) return audio_result::InvalidParam;
        // Rounded down to a whole frame, e.g. 1023 with 4-byte frames gives 1020; converted frames
        // from the old position are dropped.
        cursor_ = playCursor - playCursor % format_.BlockAlign();
        DropConverted();
        return audio_result::Ok;
    }

    AudioResult Lock(uint32_t offset, uint32_t count, uint8_t*& region, uint32_t& length) override {
        if (lost_) return audio_result::BufferLost;
        if (AudioResult failure = mix_->Failure()) return failure;
        if (count == 0 || offset >= data_.size()) return audio_result::InvalidParam;
        // On success the mutex stays held until Unlock; the error returns above never take it.
        mutex_.lock();
        region = data_.data() + offset;
        // Clipped at the ring's end, with no second region: size 1000, offset 900, count 300 gives
        // length 100.
        length = std::min<uint32_t>(count, uint32_t(data_.size()) - offset);
        return audio_result::Ok;
    }

    AudioResult Unlock(uint8_t*, uint32_t) override {
        mutex_.unlock();
        return audio_result::Ok;
    }

    AudioResult Play() override {
        if (lost_) return audio_result::BufferLost;
        std::lock_guard lock(mutex_);
        playing_ = true;
        return audio_result::Ok;
    }

    AudioResult Stop() override {
        std::lock_guard lock(mutex_);
        if (playing_) {
            // What was converted but not yet heard is played again on the next start.
            cursor_ = HeardCursor();
            DropConverted();
        }
        playing_ = false;
        return audio_result::Ok;
    }

    AudioResult SetVolume(int32_t volume) override {
        // Volume is in hundredths of a decibel, 0 being full level.
        if (volume < -10000 || volume > 0) return audio_result::InvalidParam;
        std::lock_guard lock(mutex_);
        volume_ = volume;
        UpdateGains();
        return audio_result::Ok;
    }

    AudioResult SetPan(int32_t pan) override {
        if (pan < -10000 || pan > 10000) return audio_result::InvalidParam;
        std::lock_guard lock(mutex_);
        pan_ = pan;
        UpdateGains();
        return audio_result::Ok;
    }

    void MarkLost() { lost_ = true; }

    // The exchange resets the peak, so each call returns the highest level since the previous one.
    float TakePeak() override { return peak_.exchange(0.0f, std::memory_order_relaxed); }

    // Adds `frames` frames of this buffer, converted to the device format, into `mix`.
    void MixInto(float* mix, uint32_t frames, const PcmFormat& device) {
        std::lock_guard lock(mutex_);
        if (!playing_ || lost_) return;
        if (!swr_) {
            MixDirect(mix, frames, device.channels);
            return;
        }
        const uint32_t outChannels = device.channels;
        // Room for the frames asked plus a margin for what a pass may yield beyond them.
        const uint32_t capacity = 2 * frames + 256;
        if (converted_.size() < capacity * outChannels) converted_.resize(capacity * outChannels);
        const uint32_t blockAlign = format_.BlockAlign();
        const uint32_t ringFrames = uint32_t(data_.size()) / blockAlign;
        // A resampler holds a few frames back at first; a handful of passes always suffices.
        for (int pass = 0; convertedFrames_ < frames && pass < 8; ++pass) {
            const uint32_t wanted = frames - convertedFrames_;
            // Input frames needed, rounded up: 441 wanted at 48000 from 44100 gives 405.1, so 406.
            uint32_t inFrames = format_.sampleRate == device.sampleRate
                                    ? wanted
                                    : uint32_t(av_rescale_rnd(wanted, format_.sampleRate, device.sampleRate,
                                                              AV_ROUND_UP));
            // Never past the ring's end, so one swr_convert never reads beyond data_; the wrap
            // happens on the next pass via the modulo below.
            inFrames = std::clamp<uint32_t>(inFrames, 1, ringFrames - cursor_ / blockAlign);
            const uint8_t* in = data_.data() + cursor_;
            auto* out = reinterpret_cast<uint8_t*>(converted_.data() + convertedFrames_ * outChannels);
            const int got = swr_convert(swr_, &out, int(capacity - convertedFrames_), &in, int(inFrames));
            // A conversion error ends the passes; whatever was converted is still mixed.
            if (got < 0) break;
            convertedFrames_ += uint32_t(got);
            cursor_ = (cursor_ + inFrames * blockAlign) % uint32_t(data_.size());
        }
        // Fewer than `frames` when the passes ran out; the rest of this call's mix then gets
        // nothing from this buffer.
        const uint32_t used = std::min(convertedFrames_, frames);
        const float* src = converted_.data();
        float high = 0;
        if (outChannels == 2) {
            for (uint32_t i = 0; i < used; ++i) {
                const float left = src[2 * i] * leftGain_, right = src[2 * i + 1] * rightGain_;
                mix[2 * i] += left;
                mix[2 * i + 1] += right;
                high = std::max({high, std::fabs(left), std::fabs(right)});
            }
        } else {
            for (uint32_t i = 0; i < used; ++i) {
                const float sample = src[i] * leftGain_;
                mix[i] += sample;
                high = std::max(high, std::fabs(sample));
            }
        }
        KeepPeak(high);
        // Frames converted beyond this call move to the front for the next one.
        convertedFrames_ -= used;
        std::memmove(converted_.data(), converted_.data() + used * outChannels,
                     convertedFrames_ * outChannels * sizeof(float));
    }

private:
    float SampleAt(uint32_t offset) const {
        // 8-bit samples centre on 0x80: 0x80 gives 0, 0x00 gives -1, 0xFF gives 127/128.
        if (format_.bitsPerSample == 8) return float(int(data_[offset]) - 0x80) * (1.0f / 128.0f);
        int16_t sample;
        std::memcpy(&sample, data_.data() + offset, sizeof sample);
        return float(sample) * (1.0f / 32768.0f);
    }

    // The same rate: the ring's samples go straight into the mix, as the converter would scale
    // them, without a copy in between.
    void MixDirect(float* mix, uint32_t frames, uint32_t outChannels) {
        const uint32_t blockAlign = format_.BlockAlign();
        const uint32_t sampleBytes = format_.bitsPerSample / 8;
        const uint32_t size = uint32_t(data_.size());
        float high = 0;
        for (uint32_t i = 0; i < frames; ++i) {
            const float first = SampleAt(cursor_);
            // A mono source feeds both sides.
            const float second = format_.channels == 2 ? SampleAt(cursor_ + sampleBytes) : first;
            if (outChannels == 2) {
                const float left = first * leftGain_, right = second * rightGain_;
                mix[2 * i] += left;
                mix[2 * i + 1] += right;
                high = std::max({high, std::fabs(left), std::fabs(right)});
            } else {
                // Stereo into a mono output is the mean of both sides.
                const float sample = (format_.channels == 2 ? first * 0.5f + second * 0.5f : first) * leftGain_;
                mix[i] += sample;
                high = std::max(high, std::fabs(sample));
            }
            cursor_ += blockAlign;
            // CreateBuffer made the size a whole number of frames, so the cursor lands exactly on
            // it.
            if (cursor_ >= size) cursor_ = 0;
        }
        KeepPeak(high);
    }

    // On the device's thread; TakePeak may run at the same time on another.
    void KeepPeak(float high) {
        float kept = peak_.load(std::memory_order_relaxed);
        // Only ever raises the peak; on failure compare_exchange_weak reloads `kept` and the loop
        // tries again while `high` is still above it.
        while (high > kept && !peak_.compare_exchange_weak(kept, high, std::memory_order_relaxed)) {
        }
    }

    // The cursor less what has been taken from the ring but not yet mixed.
    uint32_t HeardCursor() const {
        const uint32_t blockAlign = format_.BlockAlign();
        const int64_t ringFrames = int64_t(data_.size() / blockAlign);
        if (!swr_) return cursor_;
        const PcmFormat& device = mix_->Format();
        // Frames still held, in the buffer's rate: 480 converted at 48000 from a 44100 buffer
        // count as 441, plus the resampler's own delay.
        int64_t heldBack = av_rescale_rnd(convertedFrames_, format_.sampleRate, device.sampleRate, AV_ROUND_NEAR_INF) +
                           swr_get_delay(swr_, format_.sampleRate);
        int64_t frame = (int64_t(cursor_ / blockAlign) - heldBack) % ringFrames;
        // Held-back frames can reach past the ring's start; this wraps them to its end.
        if (frame < 0) frame += ringFrames;
        return uint32_t(frame) * blockAlign;
    }

    void DropConverted() {
        convertedFrames_ = 0;
        if (swr_) swr_init(swr_);  // forgets the resampler's history
    }

    void UpdateGains() {
        const float gain = GainOf(volume_);
        // Positive pan lowers the left side only: pan 600 leaves the left at about 0.50 of the
        // volume and the right at full.
        leftGain_ = gain * (pan_ > 0 ? GainOf(-pan_) : 1.0f);
        rightGain_ = gain * (pan_ < 0 ? GainOf(pan_) : 1.0f);
    }

    std::shared_ptr<DeviceMix> mix_;
    const PcmFormat format_;
    std::vector<uint8_t> data_;
    SwrContext* swr_;
    std::atomic<bool> lost_;
    std::mutex mutex_;  // held while the device reads, and from Lock to Unlock
    uint32_t cursor_ = 0;
    bool playing_ = false;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
    float leftGain_ = 1.0f;
    float rightGain_ = 1.0f;
    std::vector<float> converted_;
    uint32_t convertedFrames_ = 0;
    std::atomic<float> peak_{0.0f};  // see TakePeak
};

DeviceMix::DeviceMix(const PcmFormat& format) : format_(format) {}

DeviceMix::~DeviceMix() = default;

AudioResult DeviceMix::CreateBuffer(const PcmFormat& format, uint32_t bytes,
                                    std::unique_ptr<AudioDeviceBuffer>& buffer) {
    if (!IsMixableFormat(format)) return audio_result::BadFormat;
    // Bytes must be a whole, nonzero number of frames so the cursor wraps exactly.
    if (bytes < format.BlockAlign() || bytes % format.BlockAlign() != 0) return audio_result::InvalidParam;
    SwrContext* swr = nullptr;
    // A converter only when the rates differ; a differing channel count at the same rate is
    // handled by MixDirect.
    if (format.sampleRate != format_.sampleRate) {
        swr = MakeConverter(format, format_);
        if (!swr) return audio_result::BadFormat;
    }
    // A buffer made after the output went away starts out lost.
    auto ring = std::make_unique<RingBuffer>(shared_from_this(), format, bytes, swr, lost_.load());
    {
        std::lock_guard lock(mutex_);
        buffers_.push_back(ring.get());
    }
    buffer = std::move(ring);
    return audio_result::Ok;
}

void DeviceMix::Detach(RingBuffer* buffer) {
    std::lock_guard lock(mutex_);
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
}

void DeviceMix::MarkLost() {
    std::lock_guard lock(mutex_);
    lost_ = true;
    for (auto* buffer : buffers_) buffer->MarkLost();
}

void DeviceMix::Render(uint8_t* out, uint32_t frames) {
    std::lock_guard lock(mutex_);
    // Samples are interleaved, so two channels give twice `frames` floats.
    const size_t samples = size_t(frames) * format_.channels;
    if (accumulator_.size() < samples) accumulator_.resize(samples);
    std::fill_n(accumulator_.begin(), samples, 0.0f);
    for (auto* buffer : buffers_) buffer->MixInto(accumulator_.data(), frames, format_);
    if (format_.bitsPerSample == 8) {
        for (size_t i = 0; i < samples; ++i)
            out[i] = uint8_t(std::clamp(std::lrint(accumulator_[i] * 128.0f) + 128, 0L, 255L));
    } else {
        auto* out16 = reinterpret_cast<int16_t*>(out);
        for (size_t i = 0; i < samples; ++i)
            out16[i] = int16_t(std::clamp(std::lrint(accumulator_[i] * 32768.0f), -32768L, 32767L));
    }
}

AudioResult MixedDevice::SetSpeakerConfig(uint32_t config) {
    // Only stored; nothing here reads it back.
    speakerConfig_ = config;
    return audio_result::Ok;
}

// Gives the claim back when the open is destroyed.
DeviceHandle::~DeviceHandle() { opens_->Release(index_, exclusive_); }

AudioResult ExclusiveOpens::Acquire(int index, bool exclusive) {
    std::lock_guard lock(mutex_);
    if (index < 0) return audio_result::InvalidParam;
    if (size_t(index) >= shared_.size()) {
        shared_.resize(index + 1, 0);
        exclusive_.resize(index + 1, false);
    }
    // Conflicts are an existing exclusive open, or an exclusive request while any open exists; two
    // shared opens coexist.
    if (exclusive_[index] || (exclusive && shared_[index] > 0)) return audio_result::Allocated;
    ++shared_[index];
    exclusive_[index] = exclusive;
    return audio_result::Ok;
}

void ExclusiveOpens::Release(int index, bool exclusive) {
    std::lock_guard lock(mutex_);
    // Unknown indices and counts already at zero are ignored, so a surplus release changes
    // nothing.
    if (index < 0 || size_t(index) >= shared_.size() || shared_[index] == 0) return;
    --shared_[index];
    if (exclusive) exclusive_[index] = false;
}

}  // namespace tessora

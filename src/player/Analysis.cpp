/*
 * Measures how loud each of up to two sound channels is over the Frames frames its PlayerChannel
 * gives from GetPlayingData, which may come in two pieces. Analyse feeds both pieces to one
 * GroupPeaks per channel. It turns the widest swing of complete groups into a level between 0 and
 * 1, then calls ReleasePlayingData once for the whole read.
 */
#include "player/Analysis.h"

#include "player/PlayerChannel.h"
#include "audio/SoundMixerChannel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessora {

namespace {

constexpr int kSilence = 128;

// Walks frames of one sound channel, group by group, and keeps the extremes of complete groups.
class GroupPeaks {
public:
    GroupPeaks(int32_t framesPerPoint, int32_t points) : framesPerPoint_(framesPerPoint), points_(points) {}

    void Feed(const uint8_t* data, uint32_t length, uint32_t blockAlign, uint32_t byteOffset, uint8_t bias) {
        if (!data) return;
        const uint32_t frames = length / blockAlign;
        for (uint32_t f = 0; f < frames && groups_ < points_; ++f) {
            // Only the high byte of each sample is read. Adding SampleBias with uint8_t wraparound
            // moves a signed high byte onto the unsigned scale where 128 is silence: 0x80 (-128)
            // plus 128 wraps to 0.
            const int value = uint8_t(data[size_t(f) * blockAlign + byteOffset] + bias);
            groupMax_ = std::max(groupMax_, value);
            groupMin_ = std::min(groupMin_, value);
            // A partial group at the end is never counted, and Level stays 0 when no group
            // completes.
            if (++inGroup_ == framesPerPoint_) {
                max_ = std::max(max_, groupMax_);
                min_ = std::min(min_, groupMin_);
                ++groups_;
                inGroup_ = 0;
                groupMax_ = 0;
                groupMin_ = 255;
            }
        }
    }

    float Level() const {
        if (groups_ == 0) return 0;
        // Example: extremes of 200 and 90 give deviations 72 and 38, so 72/128 = 0.5625 and the
        // level is 0.75.
        const int deviation = std::max(std::abs(max_ - kSilence), std::abs(min_ - kSilence));
        return std::sqrt(float(deviation) / float(kSilence));
    }

private:
    const int32_t framesPerPoint_;
    const int32_t points_;
    int32_t groups_ = 0;
    int32_t inGroup_ = 0;
    int groupMax_ = 0, groupMin_ = 255;
    int max_ = 0, min_ = 255;
};

}  // namespace

// Example: an amplitude of 0.25 reads as 50, and anything above 1 reads as 100.
int GaugeLevel(float amplitude) { return int(std::sqrt(std::clamp(amplitude, 0.0f, 1.0f)) * 100); }

TAnalysis::TAnalysis(PlayerChannel& channel, int32_t points, int32_t frames) : channel_(channel) {
    ChannelCount = channel.Channels() > 1 ? 2 : 1;
    Points = std::max<int32_t>(1, points);
    Frames = std::max<int32_t>(0, frames);
    // Example: 1000 frames over 3 points gives 333 frames per point. Fewer frames than points
    // still gives 1, so the walk stops after Points frames.
    FramesPerPoint = std::max<int32_t>(1, Frames / Points);
    SampleBias = channel.BitsPerSample() == 8 ? 0 : 128;
}

void TAnalysis::Analyse() {
    const uint32_t blockAlign = channel_.BlockAlign();
    const uint32_t bytesPerSample = channel_.BitsPerSample() / 8;
    const TPlayingData data = channel_.GetPlayingData(0, uint32_t(Frames) * blockAlign);
    for (int32_t i = 0; i < ChannelCount; ++i) {
        // The high byte of the i-th sample from the end of a frame. A format that changed under
        // the analyser may put it outside the frame; such a channel reads as silent.
        const int64_t offset = int64_t(blockAlign) - 1 - int64_t(i) * bytesPerSample;
        // A blockAlign of 0 is caught here because Feed divides by it.
        if (blockAlign == 0 || offset < 0) {
            Levels[i] = 0;
            continue;
        }
        GroupPeaks peaks(FramesPerPoint, Points);
        peaks.Feed(data.Data1, data.Length1, blockAlign, uint32_t(offset), SampleBias);
        peaks.Feed(data.Data2, data.Length2, blockAlign, uint32_t(offset), SampleBias);
        Levels[i] = peaks.Level();
    }
    channel_.ReleasePlayingData();
}

}  // namespace tessora

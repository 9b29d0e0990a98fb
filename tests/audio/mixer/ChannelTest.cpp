// The mixer channel heard through a capturing virtual output: what reaches the device, sample
// by sample, for play to the end, loops, volume, pause, stop, seek, lent data and lost devices.
#include "MixerTestSupport.h"
#include "audio/SoundMixerChannel.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>

namespace tessora {
namespace {

using test::CounterRuns;
using test::HeardCounter;
using test::ReadCapture;
using test::RunEventsFor;
using test::WaitFor;

using test::Station;

// Frames per second of every counter file here, so WriteCounterWav(name, kRate) writes one second
// and 2 * kRate writes two.
constexpr uint32_t kRate = 44100;
// The refill period the end-time checks allow, one tenth of the channel's buffer time.
constexpr int64_t kPeriodMs = TSoundMixerChannel::kBufferTime / 10;
// How late a thread of a busy test machine may wake.
constexpr int64_t kLateMs = 150;

using Runs = std::vector<std::pair<int64_t, int64_t>>;

// Length and Position are in milliseconds: 44100 frames at 44100 Hz give 1000, and after 500 ms of
// play the position must lie strictly between 100 and 1000.
TEST(MixerChannel, PlaysTheFileOnceThenSilenceAndEndsAfterTheLastSample) {
    const QString file = test::WriteCounterWav("one-second.wav", kRate);
    Station station;
    station.channel->Open(file);
    EXPECT_EQ(station.channel->Length(), 1000u);
    station.channel->Play();
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Playing);
    RunEventsFor(500);
    const uint32_t midway = station.channel->Position();
    EXPECT_GT(midway, 100u);
    EXPECT_LT(midway, 1000u);
    // At the end the channel stops by itself and rewinds, so Position reads 0 rather than 1000.
    ASSERT_TRUE(station.WaitForEnd());
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Stopped);
    EXPECT_EQ(station.channel->Position(), 0u);
    RunEventsFor(300);  // silence after the end
    const int64_t endUnixMs = station.endUnixMs;
    const test::Capture capture = station.Finish();

    const auto heard = HeardCounter(capture);
    // One run from counter 0 to 44099 means every frame was heard once, in order, with none
    // dropped or repeated.
    EXPECT_EQ(CounterRuns(heard), (Runs{{0, kRate - 1}}));
    ASSERT_FALSE(heard.empty());
    const size_t lastFrameAt = heard.back().at;
    // The first and last heard frames sit exactly 44099 capture frames apart, so no silence was
    // slipped in between them.
    EXPECT_EQ(lastFrameAt - heard.front().at, kRate - 1);
    // kRate / 10 is 4410 frames, 100 ms of output after the last sample.
    EXPECT_GT(capture.Frames(), lastFrameAt + kRate / 10) << "the capture goes on with silence";
    // The end arrives after the last sample was heard, within one refill period.
    const int64_t lastSampleUnixMs = Station::LastHeardUnixMs(capture);
    // A 20 ms allowance lets the end come slightly before the timestamp given to the last heard
    // sample.
    EXPECT_GE(endUnixMs, lastSampleUnixMs - 20);
    // The end may come at most one refill period plus a late wake after that sample.
    EXPECT_LE(endUnixMs, lastSampleUnixMs + kPeriodMs + kLateMs);
}

// With loop on, the file restarts with no silence between passes and no end is reported.
TEST(MixerChannel, LoopsWithoutAGapAndNeverEnds) {
    const QString file = test::WriteCounterWav("loop.wav", kRate);
    Station station;
    station.channel->Open(file);
    station.channel->SetLoop(true);
    station.channel->Play();
    bool sawRestart = false;
    uint32_t last = 0;
    // The predicate never returns true, so WaitFor samples the position for the full 2700 ms: two
    // whole one-second passes and part of a third.
    WaitFor(
        [&] {
            const uint32_t now = station.channel->Position();
            // A position more than 500 ms below the previous sample can only come from a restart.
            // The check is written as now + 500 < last because the values are unsigned.
            if (now + 500 < last) sawRestart = true;
            last = now;
            return false;
        },
        2700);
    EXPECT_TRUE(sawRestart) << "the position goes back to 0 at every restart";
    EXPECT_EQ(station.ends, 0);
    station.channel->Stop();
    const test::Capture capture = station.Finish();
    const Runs runs = CounterRuns(HeardCounter(capture));
    // 2700 ms of play gives at least three runs: two complete passes and the start of a third.
    ASSERT_GE(runs.size(), 3u);
    EXPECT_EQ(runs[0], std::make_pair(int64_t(0), int64_t(kRate - 1)));
    EXPECT_EQ(runs[1], std::make_pair(int64_t(0), int64_t(kRate - 1)));
    EXPECT_EQ(runs[2].first, 0);
    // Back to back: the frame after the last of one pass is the first of the next.
    const auto heard = HeardCounter(capture);
    // Every heard frame sits one capture frame after the one before, across the joins between
    // passes as well.
    for (size_t i = 1; i < heard.size(); ++i) ASSERT_EQ(heard[i].at, heard[i - 1].at + 1) << "gap at " << i;
}

TEST(MixerChannel, VolumeScalesTheLevel) {
    const QString file = test::WriteWav("sine.wav", kRate, kRate, 2, 16, [](uint32_t n) {
        // The index is halved so both values of a stereo frame get the same phase of the 441 Hz
        // tone, with a peak of 16000.
        return int(std::lround(16000 * std::sin(2 * M_PI * 441.0 * (n / 2) / kRate)));
    });
    const struct {
        int32_t volume;
        double factor;
    } cases[] = {{0, 1.0}, {-600, 0.501187}, {-2000, 0.1}, {-10000, 0.0}};
    for (const auto& c : cases) {
        Station station;
        station.channel->Open(file);
        station.channel->Play();
        station.channel->SetVolume(c.volume);  // as the channel player does: after Play
        EXPECT_EQ(station.channel->Volume(), c.volume);
        RunEventsFor(600);
        const test::Capture capture = station.Finish();
        int peak = 0;
        for (int16_t s : capture.samples) peak = std::max(peak, std::abs(int(s)));
        // The first render period may still be at the level before the volume was set.
        int peakLater = 0;
        // The samples are interleaved stereo, so 2 * kRate samples are the tone's one second, and
        // the scan starts 8820 samples in, skipping the first 100 ms.
        const size_t toneEnd = std::min(capture.samples.size(), size_t(2 * kRate));
        for (size_t i = 2 * kRate / 10; i < toneEnd; ++i)
            peakLater = std::max(peakLater, std::abs(int(capture.samples[i])));
        // The allowance is 1% of the expected peak plus 2 for rounding. At -600 that is 8019 ± 82.
        EXPECT_NEAR(peakLater, 16000 * c.factor, 16000 * c.factor * 0.01 + 2) << c.volume;
        // No sample in the whole capture, including the first period, may exceed the tone's own
        // peak plus rounding.
        EXPECT_LE(peak, 16001);
    }
}

TEST(MixerChannel, VolumeSetBeforeTheBufferExistsAppliesFromTheFirstSample) {
    // Half a second of constant 10000 on both sides. A volume set before Play must reach the first
    // sample rendered.
    const QString file = test::WriteWav("dc.wav", kRate / 2, kRate, 2, 16, [](uint32_t) { return 10000; });
    Station station;
    station.channel->Open(file);
    station.channel->SetVolume(-2000);
    station.channel->Play();
    RunEventsFor(300);
    const test::Capture capture = station.Finish();
    int peak = 0;
    for (int16_t s : capture.samples) peak = std::max(peak, int(s));
    // The exact peak over the whole capture is 10000 × 0.1 = 1000, so not even one sample went out
    // at full level.
    EXPECT_EQ(peak, 1000);
}

// The peak the as-run log gets: the loudest sample that went out, at the channel's volume, for a
// sound much shorter than a refill period; taken once, then counted afresh.
TEST(MixerChannel, TheOutputPeakIsTheLoudestSampleSentAtTheChannelsVolume) {
    // 100 ms of 3000 with a single -20000 at index 100. The peak is taken from the magnitude, so
    // the negative click is what sets it.
    const QString file = test::WriteWav("click.wav", kRate / 10, kRate, 2, 16,
                                        [](uint32_t frame) { return frame == 100 ? -20000 : 3000; });
    for (const auto& [volume, gain] : {std::pair{0, 1.0}, std::pair{-600, 0.501187}}) {
        Station station;
        station.channel->Open(file);
        station.channel->SetVolume(volume);
        EXPECT_EQ(station.channel->TakeOutputPeak(), 0.0f) << "nothing has gone out yet";
        station.channel->Play();
        ASSERT_TRUE(station.WaitForEnd());
        // The expected peak is 20000 / 32768 ≈ 0.6104 at 0 dB, and 0.6104 × 0.501187 ≈ 0.3059 at
        // -600.
        EXPECT_NEAR(station.channel->TakeOutputPeak(), 20000.0 / 32768 * gain, 0.001) << volume;
        // Taking the peak clears it, so a second take with nothing new sent returns 0.
        EXPECT_EQ(station.channel->TakeOutputPeak(), 0.0f) << "taken";
        station.Finish();
    }
}

TEST(MixerChannel, PauseAndPlayResumeAtTheSameSample) {
    const QString file = test::WriteCounterWav("pause.wav", 2 * kRate);
    Station station;
    station.channel->Open(file);
    station.channel->Play();
    RunEventsFor(700);
    station.channel->Pause();
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Paused);
    // While paused, the position stays where it stopped for the 500 ms that follow.
    const uint32_t pausedAt = station.channel->Position();
    RunEventsFor(500);
    EXPECT_EQ(station.channel->Position(), pausedAt);
    station.channel->Play();
    ASSERT_TRUE(station.WaitForEnd());
    const test::Capture capture = station.Finish();
    const auto heard = HeardCounter(capture);
    // A single run from 0 to 88199 shows that resuming neither repeats nor skips frames around the
    // pause.
    EXPECT_EQ(CounterRuns(heard), (Runs{{0, 2 * kRate - 1}})) << "every frame once, in order";
    size_t longestGap = 0;
    for (size_t i = 1; i < heard.size(); ++i) longestGap = std::max(longestGap, heard[i].at - heard[i - 1].at);
    // kRate * 3 / 10 is 13230 frames, 300 ms. This is less than the 500 ms pause, leaving room for
    // audio already queued when Pause was called.
    EXPECT_GT(longestGap, kRate * 3 / 10) << "the pause is heard as silence";
}

// Stop rewinds to 0, so the next Play starts the file from its first frame.
TEST(MixerChannel, StopThenPlayStartsAgainFromTheBeginning) {
    const QString file = test::WriteCounterWav("stop.wav", 2 * kRate);
    Station station;
    station.channel->Open(file);
    station.channel->Play();
    RunEventsFor(600);
    station.channel->Stop();
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Stopped);
    EXPECT_EQ(station.channel->Position(), 0u);
    RunEventsFor(200);
    station.channel->Play();
    ASSERT_TRUE(station.WaitForEnd());
    const Runs runs = CounterRuns(HeardCounter(station.Finish()));
    // Two runs: a partial first pass cut off by Stop, then a complete second pass from frame 0.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 0);
    // After 600 ms of play, the first run must end past kRate / 4 (250 ms of frames) but before
    // the file's last frame.
    EXPECT_GT(runs[0].second, int64_t(kRate / 4));
    EXPECT_LT(runs[0].second, int64_t(2 * kRate - 1));
    EXPECT_EQ(runs[1], std::make_pair(int64_t(0), int64_t(2 * kRate - 1)));
}

TEST(MixerChannel, SeekStopsAndTheNextPlayStartsThere) {
    const QString file = test::WriteCounterWav("seek.wav", 3 * kRate);
    Station station;
    station.channel->Open(file);
    station.channel->Play();
    RunEventsFor(500);
    station.channel->Pause();
    // Seek takes milliseconds and leaves the channel Stopped even from Paused. Seeking to 2000 ms
    // of a 3 s file puts the next frame at counter 88200.
    station.channel->Seek(2000);
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Stopped);
    EXPECT_EQ(station.channel->Position(), 2000u);
    station.channel->Play();
    RunEventsFor(300);
    EXPECT_GE(station.channel->Position(), 2000u);
    ASSERT_TRUE(station.WaitForEnd());
    const Runs runs = CounterRuns(HeardCounter(station.Finish()));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 0);
    // The second run covers frames 88200 to 132299, the last second of the file.
    EXPECT_EQ(runs[1], std::make_pair(int64_t(2 * kRate), int64_t(3 * kRate - 1)));
}

// Each length, from shorter than a period to longer than the buffer, must be heard exactly once,
// and its end reported no later than a period plus a late wake after its last sample.
TEST(MixerChannel, EveryLengthPlaysOnceAndEndsWithinOnePeriodAfterItsLastSample) {
    const struct {
        const char* why;
        uint32_t frames;
    } cases[] = {
        // The end falls before the first refill looks for it.
        {"a 150 ms bell", kRate * 150 / 1000},
        {"shorter than one refill period", kRate / 4},
        // The data ends exactly where the first fill ends: the next fill reads nothing.
        {"exactly one ring", 4 * kRate},
        {"longer than the ring", 4 * kRate + kRate / 2},
    };
    for (const auto& c : cases) {
        const QString file = test::WriteCounterWav(QString("length-%1.wav").arg(c.frames), c.frames);
        Station station;
        station.channel->Open(file);
        station.channel->Play();
        ASSERT_TRUE(station.WaitForEnd()) << c.why;
        EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Stopped) << c.why;
        const test::Capture capture = station.Finish();
        EXPECT_EQ(CounterRuns(HeardCounter(capture)), (Runs{{0, c.frames - 1}})) << c.why;
        EXPECT_LE(station.endUnixMs, Station::LastHeardUnixMs(capture) + kPeriodMs + kLateMs) << c.why;
    }
}

TEST(MixerChannel, EightBitSilenceIsTheMidpoint) {
    // 0x80 + 50 for 1.5 s, then the channel's own silence, which must be 0x80 too.
    const uint32_t frames = kRate * 3 / 2;
    // Unsigned 8-bit mono, where 0x80 is the midpoint, so every sample sits 50 steps above
    // silence.
    const QString file = test::WriteWav("u8.wav", frames, kRate, 1, 8, [](uint32_t) { return 0x80 + 50; });
    Station station;
    station.channel->Open(file);
    EXPECT_EQ(station.channel->BitsPerSample(), 8u);
    station.channel->Play();
    RunEventsFor(1000);
    // The silence after the end, as the level meters would see it.
    const TPlayingData lent = station.channel->GetPlayingData(0, station.channel->BufferSize());
    ASSERT_GT(lent.Length1 + lent.Length2, 0u);
    const uint8_t* tail = lent.Length2 ? lent.Data2 + lent.Length2 - 1 : lent.Data1 + lent.Length1 - 1;
    // After 1000 ms of a 1.5 s file, the end of the buffer holds data past the file's end. That
    // padding must be 0x80, because 0 would be full negative level.
    EXPECT_EQ(*tail, 0x80);
    station.channel->ReleasePlayingData();
    ASSERT_TRUE(station.WaitForEnd());
    const test::Capture capture = station.Finish();
    size_t loud = 0, other = 0;
    for (size_t f = 0; f < capture.Frames(); ++f) {
        const int16_t left = capture.samples[2 * f];
        // The capture is 16-bit stereo, so 50 steps of 8-bit become 50 × 256 = 12800. Any other
        // non-zero value would mean the silence was not written at the midpoint.
        if (left == 50 * 256) ++loud;
        else if (left != 0) ++other;
    }
    // Exactly the file's 66150 frames are loud, and every other frame is zero.
    EXPECT_EQ(loud, frames);
    EXPECT_EQ(other, 0u);
}

TEST(MixerChannel, ResamplesToTheDeviceRateKeepingTheLength) {
    const uint32_t rate = 22050;
    // One second of mono at 22050 Hz with a 12000 peak. The capture must show it at 44100 Hz, on
    // both sides, still lasting one second.
    const QString file = test::WriteWav("mono-22050.wav", rate, rate, 1, 16, [](uint32_t n) {
        return int(std::lround(12000 * std::sin(2 * M_PI * 441.0 * n / rate)));
    });
    Station station;
    station.channel->Open(file);
    station.channel->Play();
    ASSERT_TRUE(station.WaitForEnd());
    const test::Capture capture = station.Finish();
    ASSERT_EQ(capture.rate, kRate);
    size_t first = capture.Frames(), last = 0;
    int peak = 0;
    for (size_t f = 0; f < capture.Frames(); ++f) {
        const int left = capture.samples[2 * f];
        EXPECT_EQ(left, capture.samples[2 * f + 1]) << "mono goes to both sides";
        if (std::abs(left) > 200) {
            first = std::min(first, f);
            last = f;
        }
        peak = std::max(peak, std::abs(left));
    }
    // Frames louder than 200 must span one second at the device rate, 44100 ± 150 frames, so the
    // resampling neither shortened nor stretched the sound.
    EXPECT_NEAR(double(last - first), double(kRate), 150.0);
    EXPECT_NEAR(peak, 12000, 400);
}

TEST(MixerChannel, ChannelsOnOneOutputAreMixed) {
    const QString low = test::WriteWav("dc-1000.wav", 2 * kRate, kRate, 2, 16, [](uint32_t) { return 1000; });
    const QString high = test::WriteWav("dc-2000.wav", 2 * kRate, kRate, 2, 16, [](uint32_t) { return 2000; });
    // Two mixers on one virtual output (index 1) each play a constant level, so their sum is 3000
    // wherever both sound.
    Station first(1);
    TSoundMixer secondMixer;
    secondMixer.SetDeviceIndex(1);
    // The channel is handed to secondMixer, which frees it when it is destroyed at the end of
    // scope.
    auto* second = new TSoundMixerChannel(&secondMixer);
    // Both mixers must be open while the output is captured, and the capture is read after both.
    first.channel->Open(low);
    second->Open(high);
    first.channel->Play();
    second->Play();
    RunEventsFor(800);
    // Closing both files and then both mixers ends the capture before ReadCapture reads it.
    second->Open(QString());
    first.channel->Open(QString());
    first.mixer.reset();
    secondMixer.CloseDevice();
    const test::Capture capture = ReadCapture(1);
    size_t both = 0;
    for (size_t f = 0; f < capture.Frames(); ++f) {
        const int16_t s = capture.samples[2 * f];
        // Only four levels may appear: silence, either channel alone, or both summed. Any other
        // value would mean a scaled or clipped mix.
        EXPECT_TRUE(s == 0 || s == 1000 || s == 2000 || s == 3000) << s;
        if (s == 3000) ++both;
    }
    // More than 22050 frames, half a second of the 800 ms run, must carry both channels at once.
    EXPECT_GT(both, kRate / 2);
}

TEST(MixerChannel, LendsTheBytesAboutToBePlayed) {
    const QString file = test::WriteCounterWav("lend.wav", 3 * kRate);
    Station station;
    station.channel->Open(file);
    TPlayingData none = station.channel->GetPlayingData(0, 400);
    // Nothing is lent before the buffer has first been filled.
    EXPECT_EQ(none.Length1 + none.Length2, 0u) << "nothing before the first fill";
    station.channel->Play();
    RunEventsFor(900);  // past the first refill
    const uint32_t position = station.channel->Position();
    TPlayingData lent = station.channel->GetPlayingData(0, 400);
    // 400 bytes are 100 frames of 16-bit stereo. Length1 must hold at least one whole frame, 4
    // bytes, for the counter to be read.
    ASSERT_EQ(lent.Length1 + lent.Length2, 400u);
    ASSERT_GE(lent.Length1, 4u);
    const auto* frame = reinterpret_cast<const int16_t*>(lent.Data1);
    const int64_t index = test::CounterIndex(frame[0], frame[1]);
    // The position in milliseconds times 44.1 frames per millisecond should match the lent frame's
    // counter, within 4410 frames (100 ms).
    EXPECT_NEAR(double(index), position * 44.1, 44.1 * 100);
    // While lent, refills leave the lent bytes alone.
    std::vector<uint8_t> copy(lent.Data1, lent.Data1 + lent.Length1);
    RunEventsFor(900);
    // After two more refill-length waits, the lent bytes are still byte for byte what they were.
    EXPECT_EQ(std::vector<uint8_t>(lent.Data1, lent.Data1 + lent.Length1), copy);
    station.channel->ReleasePlayingData();
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Playing);
}

TEST(MixerChannel, ALostDeviceStopsTheChannelAndKeepsTheFile) {
    const QString file = test::WriteCounterWav("lost.wav", 3 * kRate);
    Station station(2);
    std::atomic<int> lost{0};
    station.channel->OnBufferLost = [&](TSoundMixerChannel*) { ++lost; };
    station.channel->Open(file);
    station.channel->Play();
    RunEventsFor(500);
    RemoveVirtualDevice(2);
    // Removing the output must report the loss through OnBufferLost, within 5 s and exactly once.
    ASSERT_TRUE(WaitFor([&] { return lost.load() > 0; }, 5000));
    EXPECT_EQ(lost.load(), 1);
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Stopped);
    EXPECT_EQ(station.channel->FileName(), file);
    // After the loss the channel holds no mirror and has rewound, but it still names its file.
    EXPECT_EQ(station.channel->Mirror(), nullptr);
    EXPECT_EQ(station.channel->Position(), 0u);
    // Playing again opens the output afresh.
    station.channel->Play();
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Playing);
    RunEventsFor(300);
    EXPECT_GT(station.channel->Position(), 0u);
}

TEST(MixerChannel, ABufferLostBeforePlayLeavesTheChannelStoppedWithItsFile) {
    const QString file = test::WriteCounterWav("lost-first.wav", kRate);
    Station station(3);
    std::atomic<int> lost{0};
    station.channel->OnBufferLost = [&](TSoundMixerChannel*) { ++lost; };
    station.channel->Open(file);
    // The device is removed while the buffer exists, so the loss is found by the next Play.
    station.channel->Pause();  // makes the buffer without playing
    ASSERT_NE(station.channel->Mirror(), nullptr);
    RemoveVirtualDevice(3);
    // That Play reports the loss through OnBufferLost instead of throwing, and leaves the channel
    // Stopped with its file.
    EXPECT_NO_THROW(station.channel->Play());
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Stopped);
    EXPECT_EQ(lost.load(), 1);
    EXPECT_EQ(station.channel->FileName(), file);
}

TEST(MixerChannel, CloseDeviceStopsAndRewindsButKeepsTheFile) {
    const QString file = test::WriteCounterWav("close.wav", 3 * kRate);
    Station station;
    station.channel->Open(file);
    station.channel->Play();
    RunEventsFor(600);
    // Closing the mixer's device stops every channel on it and rewinds it, but keeps the file
    // open.
    station.mixer->CloseDevice();
    EXPECT_FALSE(station.mixer->IsOpen());
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Stopped);
    EXPECT_EQ(station.channel->Position(), 0u);
    EXPECT_EQ(station.channel->FileName(), file);
    // Play reopens the closed device by itself.
    station.channel->Play();
    EXPECT_TRUE(station.mixer->IsOpen());
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Playing);
}

TEST(MixerChannel, OpenResetsVolumeAndLoopAndAnEmptyNameCloses) {
    const QString file = test::WriteCounterWav("reset.wav", kRate);
    Station station;
    station.channel->Open(file);
    station.channel->SetVolume(-500);
    station.channel->SetLoop(true);
    // Opening again, even the same file, puts the volume back to 0 and the loop off.
    station.channel->Open(file);
    EXPECT_EQ(station.channel->Volume(), 0);
    EXPECT_FALSE(station.channel->Loop());
    station.channel->Play();
    // An empty name closes the file: no name, Stopped, and position and length both 0.
    station.channel->Open(QString());
    EXPECT_TRUE(station.channel->FileName().isEmpty());
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Stopped);
    EXPECT_EQ(station.channel->Position(), 0u);
    EXPECT_EQ(station.channel->Length(), 0u);
}

TEST(MixerChannel, OperationsThatNeedAFileSayso) {
    Station station;
    EXPECT_EQ(station.channel->Position(), 0u);
    // Without a file, Position reads 0 and Seek and Stop do nothing, while Play and Pause throw.
    EXPECT_NO_THROW(station.channel->Seek(1000));
    EXPECT_NO_THROW(station.channel->Stop());
    // Both member functions are called through pointers, so each one must throw a
    // std::runtime_error with the same text.
    for (auto operation : {&TSoundMixerChannel::Play, &TSoundMixerChannel::Pause}) {
        try {
            (station.channel->*operation)();
            ADD_FAILURE() << "no error without a file";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "No file opened");
        }
    }
}

TEST(MixerChannel, AFailedOpenLeavesNoFile) {
    const QString good = test::WriteCounterWav("good.wav", kRate);
    // A file of zero frames is a failed open, the same as a path that does not exist.
    const QString empty = test::WriteWav("no-frames.wav", 0, kRate, 2, 16, [](uint32_t) { return 0; });
    Station station;
    for (const QString& bad : {QString("/nonexistent/file.wav"), empty}) {
        // A good file is opened before each bad one, so a failed Open must also drop the file that
        // was open before it.
        station.channel->Open(good);
        EXPECT_THROW(station.channel->Open(bad), std::exception) << bad.toStdString();
        EXPECT_TRUE(station.channel->FileName().isEmpty());
        EXPECT_EQ(station.channel->Length(), 0u);
    }
}

TEST(MixerChannel, SeekBeforePlayShowsThePosition) {
    const QString file = test::WriteCounterWav("seek-stopped.wav", 2 * kRate);
    Station station;
    station.channel->Open(file);
    // A seek before any play shows in Position at once and does not start playback.
    station.channel->Seek(1500);
    EXPECT_EQ(station.channel->Position(), 1500u);
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Stopped);
}

TEST(MixerChannel, VolumeOutsideTheRangeIsRefused) {
    Station station;
    station.channel->Open(test::WriteCounterWav("volume-range.wav", kRate));
    // Volume must lie between -10000 and 0. A value outside that range throws EDirectXError and
    // leaves the old volume in place.
    EXPECT_THROW(station.channel->SetVolume(1), EDirectXError);
    EXPECT_THROW(station.channel->SetVolume(-10001), EDirectXError);
    EXPECT_EQ(station.channel->Volume(), 0);
}

}  // namespace
}  // namespace tessora

namespace tessora {
namespace {

// Closing from the mixer or by destruction at any moment of a running update thread, and the
// owner's calls interleaved with ticks: nothing may race (the ThreadSanitizer build runs this).
TEST(MixerChannelThreads, ClosingAtAnyMomentOfTheUpdateThreadIsSafe) {
    const QString file = test::WriteCounterWav("threads.wav", 2 * kRate);
    // Twelve rounds vary the output (round % 4), the loop (even rounds), the delay (100, 237, 374
    // or 511 ms) and the teardown (round % 3).
    for (int round = 0; round < 12; ++round) {
        auto mixer = std::make_unique<TSoundMixer>();
        mixer->SetDeviceIndex(round % 4);
        auto* channel = new TSoundMixerChannel(mixer.get());
        channel->Open(file);
        channel->SetLoop(round % 2 == 0);
        channel->Play();
        RunEventsFor(100 + 137 * (round % 4));  // lands before, during and between ticks
        const TPlayingData lent = channel->GetPlayingData(0, 800);
        if (round % 3 == 0) {
            // Round % 3 == 0: the device closes while the data is lent, and the lent bytes are
            // then copied to prove they are still readable.
            mixer->CloseDevice();  // with the data still lent, which must stay readable
            EXPECT_EQ(channel->State(), TSoundMixerChannel::Stopped);
            const std::vector<uint8_t> copy(lent.Data1, lent.Data1 + lent.Length1);
            EXPECT_EQ(copy.size(), lent.Length1);
            channel->ReleasePlayingData();
        } else if (round % 3 == 1) {
            delete channel;  // the channel goes first, with the data lent
        }
        // In every round the mixer is destroyed last. In round % 3 == 2 it also destroys the
        // still-lent channel itself.
        mixer.reset();
    }
}

TEST(MixerChannelThreads, OwnerCallsInterleaveWithTicks) {
    const QString file = test::WriteCounterWav("interleave.wav", 3 * kRate);
    Station station;
    station.channel->Open(file);
    station.channel->SetLoop(true);
    station.channel->Play();
    // Forty steps of 50 ms, about 2 s. The position and the lent data are read every step, and
    // Pause and Play interleave with the ticks.
    for (int i = 0; i < 40; ++i) {
        station.channel->Position();
        const TPlayingData lent = station.channel->GetPlayingData(0, 400);
        if (lent.Length1 > 0) {
            EXPECT_NE(lent.Data1, nullptr);
        }
        station.channel->ReleasePlayingData();
        // Pauses at steps 5, 15, 25 and 35 are each resumed two steps later.
        if (i % 10 == 5) station.channel->Pause();
        if (i % 10 == 7) station.channel->Play();
        // The seek at step 20 stops the channel, and step 21 plays it again from 1000 ms.
        if (i == 20) station.channel->Seek(1000);
        if (i == 21) station.channel->Play();
        // The volume cycles through 0, -100, -200, -300 and -400.
        station.channel->SetVolume(-(i % 5) * 100);
        RunEventsFor(50);
    }
    // The last pause, at step 35, was resumed at 37, and with loop on no end is reported.
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Playing);
    EXPECT_EQ(station.ends, 0);
}

}  // namespace
}  // namespace tessora

namespace tessora {
namespace {

TEST(MixerChannel, ADeviceFailureDuringRefillStopsTheSoundAndTellsTheOwner) {
    const QString file = test::WriteCounterWav("failing.wav", 3 * kRate);
    Station station(3);
    QString error;
    int errors = 0;
    station.channel->OnError = [&](TSoundMixerChannel* channel, const QString& text) {
        EXPECT_EQ(channel, station.channel);
        error = text;
        ++errors;
    };
    station.channel->Open(file);
    station.channel->SetLoop(true);
    station.channel->Play();
    RunEventsFor(600);
    // The virtual output begins failing with a generic result, so the channel's next refill meets
    // the failure.
    FailVirtualDevice(3, audio_result::Generic);
    ASSERT_TRUE(WaitFor([&] { return errors > 0; }, 5000));
    // OnError receives the text for that result code, and the channel stops but keeps its file.
    EXPECT_EQ(error, "An undetermined error occurred inside the DirectSound subsystem.");
    EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Stopped);
    EXPECT_EQ(station.channel->FileName(), file);
    // Once the output works again, 1500 ms of running would be heard if the buffer were still
    // playing.
    FailVirtualDevice(3, audio_result::Ok);
    RunEventsFor(1500);  // a buffer still playing would go on sounding here
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(station.ends, 0);
    const test::Capture capture = station.Finish();
    const auto heard = HeardCounter(capture);
    ASSERT_FALSE(heard.empty());
    // The last counter frame heard is more than a second (44100 frames) before the end of the
    // capture, and the single run shows the loop never restarted.
    EXPECT_GT(capture.Frames() - heard.back().at, kRate) << "sound went on after the failure";
    EXPECT_EQ(CounterRuns(heard).size(), 1u);
}

}  // namespace
}  // namespace tessora

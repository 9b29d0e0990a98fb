// A tick stuck in a read of a share that stopped answering holds its channel: the owner's
// commands that cannot skip their work wait a bounded time for it, then leave it behind and go
// on with the channel afresh.
#include "MixerTestSupport.h"
#include "audio/ChannelCore.h"
#include "audio/SoundMixerChannel.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace tessora {

// Holds a channel's core from a thread of its own, as a stuck tick does, until it goes or a
// long while has passed (so that a fault shows as a failure, not as a hung suite).
class StuckTickForTests {
public:
    explicit StuckTickForTests(TSoundMixerChannel& channel) : core_(channel.core_) {
        std::promise<void> held;
        holder_ = std::thread([this, &held] {
            std::lock_guard lock(core_->lock_);
            held.set_value();
            released_.get_future().wait_for(std::chrono::seconds(30));
        });
        held.get_future().wait();
    }
    ~StuckTickForTests() {
        released_.set_value();
        holder_.join();
    }

private:
    std::shared_ptr<ChannelCore> core_;
    std::promise<void> released_;
    std::thread holder_;
};

namespace {

using test::Station;
using test::WaitFor;

constexpr uint32_t kRate = 44100;
constexpr qint64 kBounded = TSoundMixerChannel::kStuckTickMs + 8000;  // generous: a busy machine

TEST(MixerChannelStuckTick, TheOwnerWaitsABoundedTimeThenTheChannelGoesOnAfresh) {
    const QString first = test::WriteCounterWav("stuck-first.wav", 6 * kRate);
    const QString second = test::WriteCounterWav("stuck-second.wav", 2 * kRate);
    Station station;
    const auto open = [&](const QString& file) {
        std::optional<TOpenResult> result;
        station.channel->OpenAsync(file, [&](const TOpenResult& r) { result = r; });
        EXPECT_TRUE(WaitFor([&] { return result.has_value(); }, int(kBounded))) << file.toStdString();
        return result ? result->error : QString("no answer");
    };
    ASSERT_EQ(open(first), "");
    station.channel->Play();

    {
        // An opened file is taken although the channel's tick does not come back.
        StuckTickForTests stuck(*station.channel);
        QElapsedTimer waited;
        waited.start();
        ASSERT_EQ(open(second), "");
        EXPECT_LT(waited.elapsed(), kBounded);
        EXPECT_EQ(station.channel->FileName(), second);
        station.channel->Play();
        EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Playing);
    }
    {
        // Closing the buffer (the output is being changed) likewise.
        StuckTickForTests stuck(*station.channel);
        QElapsedTimer waited;
        waited.start();
        station.channel->CloseBuffer();
        EXPECT_LT(waited.elapsed(), kBounded);
        EXPECT_TRUE(station.channel->FileName().isEmpty());
        EXPECT_EQ(station.channel->State(), TSoundMixerChannel::Stopped);
    }
    // The channel plays on as new.
    ASSERT_EQ(open(second), "");
    station.channel->Play();
    EXPECT_TRUE(station.WaitForEnd());
}

}  // namespace
}  // namespace tessora

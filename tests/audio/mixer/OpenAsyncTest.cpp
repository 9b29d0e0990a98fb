// Opening off the owner's thread: the result arrives through the event loop, a pipe is refused
// at once, a file whose open hangs is given up while everything else goes on, and a later open
// wins over an earlier one.
#include "LoopWatch.h"
#include "MixerTestSupport.h"
#include "SlowFile.h"
#include "audio/SoundMixerChannel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace tessora {
namespace {

using test::CounterRuns;
using test::HeardCounter;
using test::LoopWatch;
using test::RunEventsFor;
using test::Station;
using test::WaitFor;

// A counter file of kRate frames lasts exactly one second, so each Length() check below is frames
// / kRate * 1000: 44100 frames give 1000 ms and 2 * kRate frames give 2000 ms.
constexpr uint32_t kRate = 44100;
using Runs = std::vector<std::pair<int64_t, int64_t>>;

// Opens `file` on the station's channel without waiting; `result` holds what `done` was given.
struct PendingOpen {
    // The timer starts before OpenAsync, so elapsedMs spans from the request to the callback. The
    // callback writes through `this`, so a PendingOpen must stay where it is and outlive any
    // callback that can still come.
    PendingOpen(Station& station, const QString& file, std::optional<TOpenResult> known = std::nullopt) {
        timer.start();
        station.channel->OpenAsync(
            file,
            [this](const TOpenResult& r) {
                result = r;
                ++calls;
                elapsedMs = timer.elapsed();
            },
            std::move(known));
    }
    // WaitFor processes Qt events, which is how the callback gets to run. The result only says
    // that at least one call came; `calls` lets a test check for exactly one, or for none.
    bool Wait(int timeoutMs = 3000) {
        return WaitFor([this] { return calls > 0; }, timeoutMs);
    }
    QElapsedTimer timer;
    std::optional<TOpenResult> result;
    int calls = 0;
    // Stays -1 until the callback has run.
    qint64 elapsedMs = -1;
};

TEST(MixerChannelOpenAsync, OpensOffTheOwnerThreadAndPlaysAsAnOpenDoes) {
    const QString file = test::WriteCounterWav("async.wav", kRate);
    // Each case opens the same one-second file and differs only in loop and seek. The runs
    // expected are what the counter capture should show first.
    const struct {
        const char* why;
        bool loop;
        uint32_t seekMs;  // before Play; 0 for none
        Runs expected;    // the first runs heard
    } cases[] = {
        {"once", false, 0, {{0, kRate - 1}}},
        {"after a seek", false, 500, {{kRate / 2, kRate - 1}}},
        {"looping", true, 0, {{0, kRate - 1}, {0, kRate - 1}}},
    };
    // A fresh Station per case gives each case its own capture. For "after a seek", 500 ms at
    // 44100 Hz lands on frame 22050, which is kRate / 2, so the first run starts there.
    for (const auto& c : cases) {
        Station station;
        PendingOpen open(station, file);
        // While the open is pending, OpeningFile names the file and FileName is still empty. Once
        // the callback has run, the two swap.
        EXPECT_EQ(station.channel->OpeningFile(), file) << c.why;
        EXPECT_TRUE(station.channel->FileName().isEmpty()) << c.why;
        ASSERT_TRUE(open.Wait()) << c.why;
        EXPECT_EQ(open.calls, 1) << c.why;
        EXPECT_TRUE(open.result->error.isEmpty()) << c.why;
        EXPECT_EQ(open.result->fileName, file);
        EXPECT_TRUE(open.result->stamp.exists);
        EXPECT_TRUE(station.channel->OpeningFile().isEmpty());
        EXPECT_EQ(station.channel->FileName(), file);
        EXPECT_EQ(station.channel->Length(), 1000u);
        EXPECT_EQ(station.channel->Position(), 0u);
        station.channel->SetLoop(c.loop);
        if (c.seekMs) {
            station.channel->Seek(c.seekMs);
            EXPECT_EQ(station.channel->Position(), c.seekMs);
        }
        station.channel->Play();
        // A looping channel never ends by itself. About 2600 ms covers two whole one-second
        // passes, after which it is stopped.
        if (c.loop) {
            RunEventsFor(2600);
            station.channel->Stop();
        } else {
            ASSERT_TRUE(station.WaitForEnd()) << c.why;
        }
        // Only the leading runs are compared, because the stopped loop can leave a partial further
        // pass in the capture.
        const Runs runs = CounterRuns(HeardCounter(station.Finish()));
        ASSERT_GE(runs.size(), c.expected.size()) << c.why;
        EXPECT_EQ(Runs(runs.begin(), runs.begin() + c.expected.size()), c.expected) << c.why;
    }
}

// mkfifo makes a named pipe carrying a .wav name, so only the kind of file can cause the refusal.
TEST(MixerChannelOpenAsync, APipeIsRefusedAtOnce) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("bell.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Station station;
    PendingOpen open(station, fifo);
    // The shorter wait than the default checks that the refusal comes at once.
    ASSERT_TRUE(open.Wait(1000));
    EXPECT_EQ(open.result->error, "Not a regular file: a pipe (FIFO) cannot be played.");
    EXPECT_TRUE(station.channel->FileName().isEmpty());
}

TEST(MixerChannelOpenAsync, AFileWhoseOpenHangsIsGivenUpWhileEverythingElseGoesOn) {
    QTemporaryDir dir;
    test::SlowFile slow(test::WriteCounterWav("slow-source.wav", kRate), dir.filePath("slow.wav"));
    // Without a hold on the file there is no hanging open to test, so the test is skipped.
    if (!slow.Held()) GTEST_SKIP() << "this file system gives no leases";
    const QString slowName = dir.filePath("slow.wav");

    // Uses a separate device index and an eight-second file (8 * kRate frames), so this channel is
    // still playing through everything below.
    Station other(1);  // plays on through all of it
    PendingOpen otherOpen(other, test::WriteCounterWav("other.wav", 8 * kRate));
    ASSERT_TRUE(otherOpen.Wait());
    other.channel->Play();

    // Created before the hanging open, so that any stall of the owner's thread during it shows in
    // watch.Waited().
    LoopWatch watch;
    Station station;
    PendingOpen open(station, slowName);
    // The timeout plus 2000 ms of margin. The lower bound on elapsedMs, 50 ms below the timeout,
    // allows for timer slack.
    ASSERT_TRUE(open.Wait(TSoundMixerChannel::kOpenTimeoutMs + 2000));
    EXPECT_EQ(open.result->error, "The file did not open within 5 seconds.");
    EXPECT_GE(open.elapsedMs, TSoundMixerChannel::kOpenTimeoutMs - 50);
    EXPECT_TRUE(station.channel->OpeningFile().isEmpty());
    EXPECT_FALSE(watch.Waited()) << "the owner's thread waited " << watch.worstGapMs << " ms";

    // Tried again while the first open still hangs: refused at once, without another thread.
    PendingOpen again(station, slowName);
    ASSERT_TRUE(again.Wait(1000));
    EXPECT_EQ(again.result->error, "The file is still opening after 5 seconds.");

    // A channel whose open hangs is freed at once.
    {
        // A third device index. Destroying this mixer while its open hangs must take under 500 ms.
        Station leaving(2);
        PendingOpen hanging(leaving, slowName);
        RunEventsFor(200);
        QElapsedTimer freeing;
        freeing.start();
        leaving.mixer.reset();
        EXPECT_LT(freeing.elapsed(), 500);
    }

    // The share answers again: the stale result is dropped, and the file opens.
    slow.Release();
    // These 300 ms of events give the stale result time to arrive. It must leave FileName empty.
    RunEventsFor(300);
    EXPECT_TRUE(station.channel->FileName().isEmpty()) << "a late result must not act";
    PendingOpen late(station, slowName);
    ASSERT_TRUE(late.Wait());
    EXPECT_TRUE(late.result->error.isEmpty()) << late.result->error.toStdString();
    EXPECT_EQ(station.channel->FileName(), slowName);

    // A single run starting at frame 0 means the other channel's counter was heard with no gap or
    // restart while all of the above happened.
    EXPECT_EQ(other.channel->State(), TSoundMixerChannel::Playing);
    other.channel->Stop();
    const Runs runs = CounterRuns(HeardCounter(other.Finish()));
    ASSERT_EQ(runs.size(), 1u) << "the other channel was interrupted";
    EXPECT_EQ(runs[0].first, 0);
}

// The two files differ in length (1000 vs 2000 ms), so Length() shows which open took effect.
TEST(MixerChannelOpenAsync, ALaterOpenAbandonsAnEarlierOne) {
    const QString first = test::WriteCounterWav("first.wav", kRate);
    const QString second = test::WriteCounterWav("second.wav", 2 * kRate);
    Station station;
    PendingOpen abandoned(station, first);
    PendingOpen wanted(station, second);
    ASSERT_TRUE(wanted.Wait());
    RunEventsFor(300);
    // The superseded request's callback is never called, not even late.
    EXPECT_EQ(abandoned.calls, 0);
    EXPECT_EQ(station.channel->FileName(), second);
    EXPECT_EQ(station.channel->Length(), 2000u);

    PendingOpen overtaken(station, first);
    // A plain Open also supersedes a pending OpenAsync.
    station.channel->Open(second);
    RunEventsFor(300);
    EXPECT_EQ(overtaken.calls, 0);
    EXPECT_EQ(station.channel->FileName(), second);
}

TEST(MixerChannelOpenAsync, AKnownFailureStandsUntilTheFileChanges) {
    const QString file = test::WriteCounterWav("known.wav", kRate);
    Station station;
    PendingOpen first(station, file);
    ASSERT_TRUE(first.Wait());
    // The result of a real open, with its error overwritten. It is passed back below as `known`.
    TOpenResult known = *first.result;
    known.error = "Unsupported file format.";
    // The file still looks as it did: the old verdict, without reading it.
    PendingOpen same(station, file, known);
    ASSERT_TRUE(same.Wait());
    EXPECT_EQ(same.result->error, "Unsupported file format.");
    EXPECT_TRUE(station.channel->FileName().isEmpty());
    // Replaced by a longer file: read again.
    test::WriteCounterWav("known.wav", 2 * kRate);
    // The rewritten file has twice the frames, so it no longer looks as it did; it is read again
    // and the forged error is dropped.
    PendingOpen changed(station, file, known);
    ASSERT_TRUE(changed.Wait());
    EXPECT_TRUE(changed.result->error.isEmpty());
    EXPECT_EQ(station.channel->Length(), 2000u);
}

}  // namespace
}  // namespace tessora

// The one way off the GUI thread: the answer comes back on the caller's thread, a hung call holds
// nobody, a caller that gave up still gets a late answer, and nothing reaches a caller that is gone.
#include "base/OffGuiThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace tessora {
namespace {

using namespace std::chrono_literals;

// A one-shot latch: after Open, every Wait returns at once. Work lambdas hold it through a
// shared_ptr, so it outlives the test scope while a worker still waits on it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
};

TEST(OffGuiThread, TheAnswerComesOnTheCallersThreadAndTheWorkRanElsewhere) {
    QObject context;
    std::optional<Qt::HANDLE> workThread;
    std::optional<int> answer;
    Qt::HANDLE answerThread = nullptr;
    RunOffGuiThread(
        &context, [&workThread] { workThread = QThread::currentThreadId(); return 42; },
        [&](OffGuiResult<int> result) {
            answer = result.Take();
            answerThread = QThread::currentThreadId();
        });
    // qWaitFor processes events, which is how the answer is delivered to this thread.
    EXPECT_FALSE(answer.has_value()) << "a thread's answer is never given inside the call";
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_EQ(*answer, 42);
    EXPECT_EQ(answerThread, QThread::currentThreadId());
    EXPECT_NE(*workThread, QThread::currentThreadId());
}

TEST(OffGuiThread, AnExceptionOfTheWorkIsRethrownWhereTheAnswerIsTaken) {
    QObject context;
    std::optional<std::string> message;
    RunOffGuiThread(
        &context, []() -> int { throw std::runtime_error("share gone"); },
        [&](OffGuiResult<int> result) {
            // Failed() reports the exception, and Take() rethrows it with its message intact.
            EXPECT_TRUE(result.Failed());
            try {
                result.Take();
            } catch (const std::runtime_error& e) {
                message = e.what();
            }
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return message.has_value(); }, 10000));
    EXPECT_EQ(*message, "share gone");
}

TEST(OffGuiThread, AHungCallIsReportedLateAndItsAnswerStillArrivesWhileOthersGoOn) {
    QObject context;
    auto gate = std::make_shared<Gate>();
    bool late = false;
    std::optional<int> slowAnswer;
    std::optional<int> quickAnswer;
    // The slow call waits on the gate. With 50 ms of patience it is reported late while the quick
    // call, started after it, still gets its answer.
    RunOffGuiThread(
        &context, [gate] { gate->Wait(); return 1; }, [&](OffGuiResult<int> r) { slowAnswer = r.Take(); },
        OffGuiPatience{50ms, [&] { late = true; }});
    RunOffGuiThread(&context, [] { return 2; }, [&](OffGuiResult<int> r) { quickAnswer = r.Take(); });

    ASSERT_TRUE(QTest::qWaitFor([&] { return late && quickAnswer.has_value(); }, 10000));
    // Being reported late does not replace the answer: none has come until the gate opens.
    EXPECT_FALSE(slowAnswer.has_value());
    gate->Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return slowAnswer.has_value(); }, 10000));
    EXPECT_EQ(*slowAnswer, 1);
}

TEST(OffGuiThread, AQuickAnswerIsNeverReportedLate) {
    QObject context;
    bool late = false;
    bool answered = false;
    RunOffGuiThread(
        &context, [] { return 7; }, [&](OffGuiResult<int>) { answered = true; },
        OffGuiPatience{200ms, [&] { late = true; }});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
    // Waiting 400 ms past the answer, well beyond the 200 ms patience, shows a call already
    // answered is never reported late.
    QTest::qWait(400);
    EXPECT_FALSE(late);
}

TEST(OffGuiThread, TheCallerIsNeverToldItIsLateBeforeItsPatienceHasRunOut) {
    // Two seconds and more: where Qt would choose a coarse timer, which may fire a little early.
    QObject context;
    auto gate = std::make_shared<Gate>();
    QElapsedTimer clock;
    qint64 lateAfterMs = -1;
    clock.start();
    RunOffGuiThread(
        &context, [gate] { gate->Wait(); return 1; }, [](OffGuiResult<int>) {},
        OffGuiPatience{2100ms, [&] { lateAfterMs = clock.elapsed(); }});
    ASSERT_TRUE(QTest::qWaitFor([&] { return lateAfterMs >= 0; }, 10000));
    EXPECT_GE(lateAfterMs, 2100);
    // Opening the gate lets the blocked worker thread finish.
    gate->Open();
}

TEST(OffGuiThread, NothingReachesACallerThatIsGone) {
    auto gate = std::make_shared<Gate>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    bool answered = false;
    bool late = false;
    {
        QObject context;
        // The context is destroyed at the end of this block, while the work is still blocked and
        // before the 20 ms patience can run out.
        RunOffGuiThread(
            &context,
            [gate, finished] {
                gate->Wait();
                finished->store(true);
                return 3;
            },
            [&](OffGuiResult<int>) { answered = true; }, OffGuiPatience{20ms, [&] { late = true; }});
    }
    gate->Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished->load(); }, 10000));
    // Gives any answer or lateness report queued after the worker finished time to be delivered,
    // had it not been dropped.
    QTest::qWait(100);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(late);
}

TEST(OffGuiThread, AnInlineRunnerAnswersAtOnce) {
    QObject context;
    std::optional<int> answer;
    RunOffGuiThread(
        &context, [] { return 5; }, [&](OffGuiResult<int> r) { answer = r.Take(); }, {},
        OffGuiRunner::Inline());
    // With the inline runner the answer is set before RunOffGuiThread returns, unlike the default
    // runner's.
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, 5);
}

}  // namespace
}  // namespace tessora

int main(int argc, char** argv) {
    // The QCoreApplication must exist before any test runs: answers and patience reports are
    // delivered through its event loop, which qWaitFor and qWait process.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// File system questions the tick asks without waiting: an inline answer comes within the ask, a
// hung one is not started again, counts as late after its patience, and its late answer is
// taken once; the owner hears of the answer and of the lateness.
#include "player/FileQuery.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

namespace tessora::test {
namespace {

using namespace std::chrono_literals;

TEST(FileQuery, AnInlineAnswerComesWithinTheAskAndRaisesAsItself) {
    QObject context;
    int told = 0;
    TFileQuery<int> query(&context, [&] { ++told; });
    query.SetRunner(OffGuiRunner::Inline());
    EXPECT_EQ(query.Ask("quick", [] { return 7; }), 7);
    EXPECT_THROW(query.Ask("raises", []() -> int { throw std::runtime_error("no"); }), std::runtime_error);
    EXPECT_EQ(told, 0) << "an answer within the ask is no news";
}

TEST(FileQuery, StuckWorkIsNotStartedAgainIsLateAndItsAnswerIsTakenOnce) {
    QObject context;
    int told = 0;
    TFileQuery<QString> query(&context, [&] { ++told; });
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> runs{0};
    const auto work = [&runs, released] {
        ++runs;
        released.wait();
        return QString("late");
    };
    EXPECT_EQ(query.Ask("share", work), std::nullopt);
    EXPECT_EQ(query.Ask("share", work), std::nullopt);  // answers at once
    EXPECT_FALSE(query.Late("share"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return query.Late("share"); }, 10000));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(runs.load(), 1);
    // Another key is not held up by it.
    std::optional<QString> other = query.Ask("other", [] { return QString("here"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return other || (other = query.Ask("other", [] { return QString("here"); })); },
                                10000));
    EXPECT_EQ(other, QString("here"));

    const int toldBefore = told;
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return told > toldBefore; }, 10000)) << "the owner hears of the answer";
    EXPECT_FALSE(query.Late("share"));
    EXPECT_EQ(query.Ask("share", work), QString("late"));
    EXPECT_EQ(runs.load(), 1);
    // Taken: the next ask does the work afresh.
    std::optional<QString> again = query.Ask("share", work);
    ASSERT_TRUE(QTest::qWaitFor([&] { return again || (again = query.Ask("share", work)); }, 10000));
    EXPECT_EQ(again, QString("late"));
    EXPECT_EQ(runs.load(), 2);
}

}  // namespace
}  // namespace tessora::test

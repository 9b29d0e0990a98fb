/*
 * Tests the timing of the automatic shut-down. ShutdownCheck says whether a moment falls within
 * the five minutes that begin at the set time of day. On each Tick, TScheduledShutdown uses it to
 * call the save callback once per window and then to ask the PowerOff to shut down. Times are
 * fractions of a day as TimeValue builds them, so adding 1 moves a time to the next day. Any
 * whole-day part is ignored.
 */
#include "lists/DateTimeValue.h"
#include "settings/ShutdownCheck.h"

#include <gtest/gtest.h>

using namespace tessora;

namespace {

// name becomes the suffix of the test's name through the lambda given to the instantiation.
struct ShutdownCase {
    const char* name;
    double setTime;
    double now;
    bool due;
};

class ShutdownCheckTest : public ::testing::TestWithParam<ShutdownCase> {};

const double k1700 = TimeValue(17, 0, 0);
// A whole number of days, which leaves the time of day unchanged.
const double kSomeDay = 46000;  // a date part, which must not matter

// The window is half-open: 17:00:00 is due and 17:05:00 is not. It wraps past midnight, so a set
// time of 23:58 is due at 00:01 but not at 00:03. A set time of 00:02 is not due at 23:59 the
// night before. The date parts of now and of the set time may differ without effect.
INSTANTIATE_TEST_SUITE_P(
    Times, ShutdownCheckTest,
    ::testing::Values(ShutdownCase{"FiveMinutesBefore", k1700, TimeValue(16, 55, 0), false},
                      ShutdownCase{"TwoMinutesBeforeTheLastBell", k1700, TimeValue(16, 58, 0), false},
                      ShutdownCase{"AMillisecondBefore", k1700, TimeValue(16, 59, 59, 999), false},
                      ShutdownCase{"AtTheSetTime", k1700, k1700, true},
                      ShutdownCase{"HalfASecondAfter", k1700, TimeValue(17, 0, 0, 500), true},
                      ShutdownCase{"StartedThreeMinutesLate", k1700, TimeValue(17, 3, 0), true},
                      ShutdownCase{"LastMillisecondAfter", k1700, TimeValue(17, 4, 59, 999), true},
                      ShutdownCase{"FiveMinutesAfterExactly", k1700, TimeValue(17, 5, 0), false},
                      ShutdownCase{"AnHourAfter", k1700, TimeValue(18, 0, 0), false},
                      ShutdownCase{"JustBeforeMidnightIsNotDueAfterIt", TimeValue(0, 2, 0), TimeValue(23, 59, 0), false},
                      ShutdownCase{"TheWindowRunsPastMidnight", TimeValue(23, 58, 0), TimeValue(0, 1, 0), true},
                      ShutdownCase{"PastMidnightWindowEnds", TimeValue(23, 58, 0), TimeValue(0, 3, 0), false},
                      ShutdownCase{"MidnightItself", 0.0, TimeValue(0, 4, 59), true},
                      ShutdownCase{"JustBeforeMidnightSetTime", 0.0, TimeValue(23, 59, 59), false},
                      ShutdownCase{"DatePartsIgnored", kSomeDay + k1700, kSomeDay + 3 + TimeValue(17, 3, 0), true},
                      ShutdownCase{"DatePartsIgnoredBefore", kSomeDay + k1700, kSomeDay - 2 + TimeValue(16, 57, 0), false},
                      ShutdownCase{"NoonIsFarFromMidnight", 0.0, TimeValue(12, 0, 0), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The current time is the first argument and the set time the second.
TEST_P(ShutdownCheckTest, DueFromTheSetTimeForFiveMinutes) {
    EXPECT_EQ(ShutdownCheck(GetParam().now, GetParam().setTime), GetParam().due);
}

// Counts requests instead of shutting anything down.
class CountingPowerOff : public PowerOff {
public:
    int requests = 0;
    void Request() override { ++requests; }
};

struct ScheduledShutdownTest : ::testing::Test {
    CountingPowerOff powerOff;
    int saves = 0;
    // Declared after powerOff so that the reference it holds is already constructed; the callback
    // counts saves.
    TScheduledShutdown shutdown{powerOff, [this] { ++saves; }};
    SystemSettings settings;

    ScheduledShutdownTest() {
        settings.AutoShutDown = true;
        settings.AutoShutDownTime = TimeValue(17, 0, 0);
    }
};

// Ticks every 30 seconds for a whole day with the shut-down switched off.
TEST_F(ScheduledShutdownTest, OffMeansNeverWhateverTheTime) {
    settings.AutoShutDown = false;
    for (int s = 0; s < 86400; s += 30) shutdown.Tick(settings, TimeValue(0, 0, s));
    EXPECT_EQ(powerOff.requests, 0);
    EXPECT_EQ(saves, 0);
}

// 300 ticks before the window do nothing. Three ticks inside it give one save and three requests.
TEST_F(ScheduledShutdownTest, SavesOnceThenRequestsAtEveryTickInsideTheWindow) {
    // Every second of the five minutes before: the last bells still ring.
    for (int s = 0; s < 300; ++s) shutdown.Tick(settings, TimeValue(16, 55, s));
    EXPECT_EQ(powerOff.requests, 0);
    EXPECT_EQ(saves, 0);
    for (int s = 0; s < 3; ++s) shutdown.Tick(settings, TimeValue(17, 0, s));
    EXPECT_EQ(saves, 1);  // before the first request
    EXPECT_EQ(powerOff.requests, 3);
}

// The callback records how many requests had been made when it ran. 0 shows that the save comes
// before the first request in the same tick, even when the first tick is already part-way through
// the window.
TEST_F(ScheduledShutdownTest, SavesBeforeTheFirstRequest) {
    int requestsAtSave = -1;
    TScheduledShutdown ordered{powerOff, [&] { requestsAtSave = powerOff.requests; }};
    ordered.Tick(settings, TimeValue(17, 3, 0));  // started, or switched on, inside the window
    EXPECT_EQ(requestsAtSave, 0);
    EXPECT_EQ(powerOff.requests, 1);
}

// The tick at 17:10 is outside the window and requests nothing. The next day's tick at 17:00
// starts a new window and saves again: two saves and two requests in all.
TEST_F(ScheduledShutdownTest, ANewWindowSavesAgain) {
    shutdown.Tick(settings, TimeValue(17, 0, 0));
    shutdown.Tick(settings, TimeValue(17, 10, 0));  // refused: the station ran on
    shutdown.Tick(settings, TimeValue(17, 0, 0) + 1);  // the next day
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(powerOff.requests, 2);
}

}  // namespace

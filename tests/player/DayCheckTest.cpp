// The station's own check: once per date, in the background, its findings as error events.
#include "player/DayCheck.h"

#include "lists/PeriodicList.h"
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace tessora;
using namespace std::chrono_literals;
using tessora::test::At;
using tessora::test::Item;

namespace {

// 2026-12-11 is a Friday; the periodic list below puts Friday's day list in the sixth of seven
// slots and leaves the next day, a Saturday, empty.
const QDate kFriday(2026, 12, 11);

LocalMoment Moment(const QDate& date, int h, int m, int s) { return {date, TimeValue(h, m, s)}; }

// Waits for the check in progress, if any, to end; false when `timeout` ran out first.
bool Done(const TDayCheck& check, std::chrono::milliseconds timeout) {
    // Busy is polled every 5 ms against a steady-clock deadline, so a check that never ends fails
    // the caller's assertion instead of hanging the test.
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (check.Busy()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The sink may run on the check's background thread, so pushes and reads of `events` share one
// mutex. The sink captures `this`, so each test declares its Collected before the TDayCheck that
// holds the sink.
struct Collected {
    std::mutex mutex;
    std::vector<AsRunEvent> events;
    TDayCheck::Sink Sink() {
        return [this](const AsRunEvent& e) {
            std::lock_guard lock(mutex);
            events.push_back(e);
        };
    }
    QStringList Lines() {
        std::lock_guard lock(mutex);
        QStringList lines;
        for (const AsRunEvent& e : events) lines << FormatAsRunLine(e);
        return lines;
    }
};

// Two outputs, and a reader that returns no message for any file. Every finding then comes from
// elsewhere, such as a missing file or an empty day slot.
CheckEnvironment TwoOutputs() {
    return {2, [](const QString&) { return std::optional<QString>(); }};
}

}  // namespace

TEST(DayCheck, FindingsBecomeErrorEventsOfTheirItems) {
    CheckFinding item{2, "操场", 3, "午间", "file-missing", "/m/a.wav", "/m/a.wav"};
    // With no item number, the item number, item title and file columns stay empty, as the second
    // expected line shows.
    CheckFinding channel{1, "一楼", std::nullopt, "", "no-device", "sound card 7; the outputs are 0 to 1", ""};
    // Both events carry the one moment passed in, whatever their finding.
    const auto events = CheckEvents({item, channel}, Moment(kFriday, 0, 0, 1));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(FormatAsRunLine(events[0]), "2026-12-11T00:00:01.000\t2\t操场\terror\t3\t午间\t/m/a.wav\tfile-missing: /m/a.wav");
    EXPECT_EQ(FormatAsRunLine(events[1]),
              "2026-12-11T00:00:01.000\t1\t一楼\terror\t\t\t\tno-device: sound card 7; the outputs are 0 to 1");
}

TEST(DayCheck, ChecksEachDateOnceAtItsFirstTick) {
    TempFolder dir;
    TPlayList friday;
    friday.Items = {Item(0, "铃", At(8, 0, 0), At(8, 0, 30), dir.Path("gone.wav"))};
    const QString list = friday.SaveToFile(dir.Path("friday"));
    ChannelConfig channel;
    channel.Title = "一号";
    channel.PeriodicListFile = WritePeriodicList(dir.Path("week"), {"", "", "", "", "", list, ""});

    Collected collected;
    int asked = 0;
    TDayCheck check(TwoOutputs, collected.Sink());
    // Counts requests for the channels: one per check started and none on a refused tick, hence 2
    // below.
    const auto channels = [&] {
        ++asked;
        return std::vector<ChannelConfig>{channel};
    };
    EXPECT_TRUE(check.Tick(channels, Moment(kFriday, 7, 0, 0)));
    ASSERT_TRUE(Done(check, 10s));
    EXPECT_FALSE(check.Tick(channels, Moment(kFriday, 7, 0, 1)));
    EXPECT_FALSE(check.Tick(channels, Moment(kFriday, 23, 59, 59)));
    // The first tick of a new date starts a check, even at midnight. Each finding is stamped with
    // the moment of the tick that started its check: 07:00:00, then 00:00:00.
    EXPECT_TRUE(check.Tick(channels, Moment(kFriday.addDays(1), 0, 0, 0)));
    ASSERT_TRUE(Done(check, 10s));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(collected.Lines(),
              (QStringList{"2026-12-11T07:00:00.000\t0\t一号\terror\t1\t铃\t" + dir.Path("gone.wav") + "\tfile-missing: " +
                               dir.Path("gone.wav"),
                           "2026-12-12T00:00:00.000\t0\t一号\terror\t\t\t" + channel.PeriodicListFile + "\tno-list: " +
                               channel.PeriodicListFile + " names no day list for 2026-12-12 Sat"}));
}

TEST(DayCheck, ACheckStillReadingHoldsBackTheNextOneAndNeverTheCaller) {
    TempFolder dir;
    dir.Write("slow.wav");
    TPlayList day;
    day.Items = {Item(0, "慢", At(8, 0, 0), At(8, 0, 30), dir.Path("slow.wav"))};
    ChannelConfig channel;
    channel.DayListFile = day.SaveToFile(dir.Path("day"));

    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // The reader blocks until `release` is set and then reports the file unreadable, so the check
    // stays busy for as long as the test holds it.
    const auto slowReader = [&] {
        return CheckEnvironment{2, [&](const QString&) {
                                    std::unique_lock lock(mutex);
                                    released.wait(lock, [&] { return release; });
                                    return std::optional<QString>("Invalid data");
                                }};
    };
    Collected collected;
    TDayCheck check(slowReader, collected.Sink());
    const auto channels = [&] { return std::vector<ChannelConfig>{channel}; };
    // Tick returns true at once while the reader is blocked, so the caller's thread is not held by
    // the check.
    EXPECT_TRUE(check.Tick(channels, Moment(kFriday, 23, 59, 59)));
    EXPECT_FALSE(Done(check, 50ms));
    // A refused tick does not mark its date as checked: the tick at 00:00:01 below still starts
    // Saturday's check.
    EXPECT_FALSE(check.Tick(channels, Moment(kFriday.addDays(1), 0, 0, 0))) << "the day before is still being checked";
    {
        // Setting `release` under the mutex before notifying keeps the reader from missing the
        // wake-up between its predicate test and its wait.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(Done(check, 10s));
    EXPECT_TRUE(check.Tick(channels, Moment(kFriday.addDays(1), 0, 0, 1)));
    ASSERT_TRUE(Done(check, 10s));
    EXPECT_EQ(collected.Lines().size(), 2);
}

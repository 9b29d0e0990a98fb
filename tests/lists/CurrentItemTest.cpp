/*
 * Tests how a channel's timetable picks the item due at a local moment. Item builds a play item
 * from time-of-day values, At builds a moment on a date, and TitleAt asks FindCurrentItem and
 * reduces its answer to a title or "none". The DueItem tests fill the day list by hand. The
 * PeriodicDueItem fixture writes two day lists to a temporary folder and gives the timetable a
 * week list, so FindCurrentItem must itself choose, load, keep or drop the day's list as the date
 * changes. Some tests pass an existence check, which lets the test decide which paths count as
 * present.
 */
#include "lists/CurrentItem.h"
#include "lists/FileError.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <set>

using namespace tessora;

namespace {

// Times are fractions of a day, as TimeValue gives them. Source is built from the title, so each
// item has its own path.
PlayItem Item(const QString& title, double start, double end) {
    PlayItem item;
    item.Title = title;
    item.StartTime = start;
    item.EndTime = end;
    item.Source = "/bells/" + title + ".wav";
    return item;
}

// ms may be fractional, so tests can probe below one millisecond. The default date is the Monday
// the fixture below also uses.
LocalMoment At(int h, int m, int s, double ms = 0, QDate date = QDate(2026, 12, 7)) {
    return {date, TimeValue(h, m, s, ms)};
}

// Returns the path SaveToFile actually wrote, which has ".lst" appended when the given name lacks
// it.
QString SaveList(const TempFolder& dir, const QString& name, std::vector<PlayItem> items) {
    TPlayList list;
    list.Items = std::move(items);
    return list.SaveToFile(dir.Path(name));
}

// Takes the timetable by non-const reference because FindCurrentItem may load a new day list and
// reset CurrentItem.
QString TitleAt(ChannelTimetable& t, const LocalMoment& now) {
    const PlayItem* item = t.FindCurrentItem(now);
    return item ? item->Title : QString("none");
}

}  // namespace

// An item from 8:00:00 to 8:00:30 counts only from more than 1 ms after its start until more than
// 1 ms before its end. Being 0.5 ms inside either edge still gives none; 1.5 ms inside gives the
// bell.
TEST(DueItem, StartsAndEndsWithOneMillisecondTolerance) {
    ChannelTimetable t;
    t.DayList.Items = {Item("bell", TimeValue(8, 0, 0), TimeValue(8, 0, 30))};
    struct Case { LocalMoment now; QString expected; };
    const Case cases[] = {
        {At(7, 59, 59, 999), "none"},
        {At(8, 0, 0), "none"},
        {At(8, 0, 0, 0.5), "none"},
        {At(8, 0, 0, 1.5), "bell"},
        {At(8, 0, 0, 500), "bell"},
        {At(8, 0, 29, 900), "bell"},
        {At(8, 0, 29, 998.5), "bell"},
        {At(8, 0, 29, 999.5), "none"},
        {At(8, 0, 30), "none"},
    };
    // On failure the moment is printed as milliseconds since midnight.
    for (const Case& c : cases) EXPECT_EQ(TitleAt(t, c.now), c.expected) << c.now.timeOfDay * kMsPerDay;
}

// Start and end carry 45000 whole days, yet the bell is due at 8:00:10 on dates decades apart,
// because only the fraction of the day is compared.
TEST(DueItem, OnlyTheTimeOfDayCounts) {
    ChannelTimetable t;
    t.DayList.Items = {Item("bell", 45000 + TimeValue(8, 0, 0), 45000 + TimeValue(8, 0, 30))};
    EXPECT_EQ(TitleAt(t, At(8, 0, 10, 0, QDate(1999, 1, 1))), "bell");
    EXPECT_EQ(TitleAt(t, At(8, 0, 10, 0, QDate(2030, 6, 1))), "bell");
}

// An end at or before the start is never due. "late" ends at 0, "wrapped" ends at 1:00 the next
// morning and "empty" has no length, so none matches on either side of midnight.
TEST(DueItem, NoItemSpansMidnight) {
    ChannelTimetable t;
    t.DayList.Items = {Item("late", TimeValue(23, 0, 0), 0), Item("wrapped", TimeValue(23, 0, 0), TimeValue(1, 0, 0)),
                       Item("empty", TimeValue(9, 0, 0), TimeValue(9, 0, 0))};
    for (const LocalMoment& now : {At(23, 30, 0), At(0, 30, 0), At(23, 59, 59, 999), At(9, 0, 0)})
        EXPECT_EQ(TitleAt(t, now), "none");
}

TEST(DueItem, OverlapsGoToTheEarlierInListOrder) {
    ChannelTimetable t;
    t.DayList.Items = {Item("first", TimeValue(8, 5, 0), TimeValue(8, 20, 0)), Item("second", TimeValue(8, 0, 0), TimeValue(8, 10, 0))};
    // After the swap and retitling, "first" runs 8:00–8:10 at index 0 and "second" runs 8:05–8:20
    // at index 1.
    std::swap(t.DayList.Items[0], t.DayList.Items[1]);  // list order, not start order, decides
    t.DayList.Items[0].Title = "first";
    t.DayList.Items[1].Title = "second";
    struct Case { LocalMoment now; QString expected; };
    // At 8:07 both items cover the moment and index 0 wins. At 0.5 ms before 8:10 the first item
    // is inside its end tolerance, so the second takes over.
    for (const Case& c : {Case{At(8, 1, 0), "first"}, Case{At(8, 7, 0), "first"}, Case{At(8, 9, 59, 999.5), "second"},
                          Case{At(8, 15, 0), "second"}, Case{At(8, 20, 0, 1), "none"}})
        EXPECT_EQ(TitleAt(t, c.now), c.expected);
}

class PeriodicDueItem : public ::testing::Test {
protected:
    void SetUp() override {
        monday = SaveList(dir, "monday", {Item("mon-bell", TimeValue(0, 0, 0), TimeValue(23, 59, 59))});
        tuesday = SaveList(dir, "tuesday", {Item("tue-bell", TimeValue(0, 0, 0), TimeValue(23, 59, 59))});
        t.PeriodicListFile = "week.lsm";
    }
    void Week(const QString& mon, const QString& tue) { t.PeriodicList = {"", mon, tue, "", "", "", ""}; }

    TempFolder dir;
    QString monday, tuesday;
    ChannelTimetable t;
    const QDate Monday = QDate(2026, 12, 7), Tuesday = QDate(2026, 12, 8);
};

TEST_F(PeriodicDueItem, NextDaysListTakesOverAtMidnight) {
    Week(monday, tuesday);
    EXPECT_EQ(TitleAt(t, At(23, 59, 58, 0, Monday)), "mon-bell");
    EXPECT_EQ(t.DayListFile, monday);
    // When the day list is swapped at midnight, FindCurrentItem resets CurrentItem.Index to -1.
    t.CurrentItem.Index = 1;  // the player took the item
    EXPECT_EQ(TitleAt(t, At(0, 0, 0, 500, Tuesday)), "tue-bell");
    EXPECT_EQ(t.DayListFile, tuesday);
    EXPECT_EQ(t.CurrentItem.Index, -1);
}

TEST_F(PeriodicDueItem, SameListOnBothDaysIsNotReloaded) {
    Week(monday, monday);
    EXPECT_EQ(TitleAt(t, At(23, 0, 0, 0, Monday)), "mon-bell");
    t.CurrentItem.Index = 1;
    // The file changes on disk, but the resolved path is the same as before. Tuesday's answer then
    // still comes from the list already held, and the taken index survives.
    SaveList(dir, "monday", {Item("changed on disk", 0, TimeValue(23, 59, 59))});
    EXPECT_EQ(TitleAt(t, At(0, 0, 1, 0, Tuesday)), "mon-bell");
    EXPECT_EQ(t.CurrentItem.Index, 1);
}

TEST_F(PeriodicDueItem, MissingOrEmptyLineGivesNoListAndIsCheckedAgain) {
    const QString later = dir.Path("later.lst");
    Week(later, "");
    std::set<QString> existing;
    const auto exists = [&](const QString& p) { return existing.count(p) > 0; };
    // A stale list is planted to show that a missing day file clears both the file name and the
    // items, not just the answer.
    t.DayListFile = "stale.lst";
    t.DayList.Items = {Item("stale", 0, TimeValue(23, 0, 0))};
    EXPECT_EQ(t.FindCurrentItem(At(8, 59, 0, 0, Monday), exists), nullptr);
    EXPECT_TRUE(t.DayListFile.isEmpty());
    EXPECT_TRUE(t.DayList.Items.empty());

    // The file is on disk now, but it only counts once it is in the set, because the lambda
    // answers existence, not the file system.
    SaveList(dir, "later", {Item("from nine", TimeValue(9, 0, 0), TimeValue(10, 0, 0))});
    existing.insert(later);
    const PlayItem* item = t.FindCurrentItem(At(9, 0, 0, 500, Monday), exists);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Title, "from nine");
    EXPECT_EQ(t.FindCurrentItem(At(9, 0, 0, 500, Tuesday), exists), nullptr);  // empty line
}

TEST_F(PeriodicDueItem, UnreadableListRaisesAndIsTriedAgainOnceRepaired) {
    const QString broken = dir.Path("broken.lst");
    QDir().mkpath(broken);  // a folder where the day list should be
    Week(broken, "");
    // Every path is reported present, so the load itself runs into the folder and throws.
    const auto exists = [](const QString&) { return true; };
    EXPECT_THROW(t.FindCurrentItem(At(9, 0, 0, 0, Monday), exists), EFileError);
    QDir().rmdir(broken);
    SaveList(dir, "broken", {Item("repaired", TimeValue(8, 0, 0), TimeValue(10, 0, 0))});
    // The failed path was not recorded as loaded, so the next call reads the repaired file.
    const PlayItem* item = t.FindCurrentItem(At(9, 0, 1, 0, Monday), exists);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Title, "repaired");
}

// Without a periodic file, a day list loaded by hand is kept across dates: on Tuesday it still
// gives Monday's bell.
TEST_F(PeriodicDueItem, ChannelWithoutPeriodicListKeepsItsDayList) {
    t.PeriodicListFile.clear();
    t.DayList.LoadFromFile(monday);
    t.DayListFile = monday;
    EXPECT_EQ(TitleAt(t, At(12, 0, 0, 0, Tuesday)), "mon-bell");
}

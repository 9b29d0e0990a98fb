/*
 * Tests TChannelWorkList, which holds the channel entries of a dialog and edits one of them at a
 * time. Reset loads the entries. Select and Add first check the typed fields with
 * CheckChannelFields, and when they pass they write them into the entry being edited. The fixture
 * copies every entry handed to OnStored. The tests expect OnStored for entries loaded by Reset,
 * and not for entries made by Add, whose Origin is -1. A refused check leaves both the edit index
 * and the list as they were.
 */
#include "settings/ChannelWorkList.h"

#include <gtest/gtest.h>

using namespace tessora;

namespace {

// Every field is derived from index, so a test can tell which entry's untouched fields survived a
// store. For example, index 1 gives volume -100, day list "/lists/1.lst" and Origin 1.
ChannelEntry Running(int index, const QString& title, int card = 0) {
    ChannelEntry e;
    e.Channel.Config.Title = title;
    e.Channel.Config.SoundCard = card;
    e.Channel.Config.Volume = -100 * index;
    e.Channel.Config.DayListFile = QString("/lists/%1.lst").arg(index);
    e.Memo = "memo " + title;
    e.Origin = index;
    return e;
}

// Starts with two entries, "一楼" on card 0 and "二楼" on card 1, and with no entry being edited.
struct ChannelWorkListTest : ::testing::Test {
    TChannelWorkList list;
    std::vector<ChannelEntry> stored;

    ChannelWorkListTest() {
        // Keeps a copy of each stored entry so the tests can count and inspect them afterwards.
        list.OnStored = [this](const ChannelEntry& e) { stored.push_back(e); };
        list.Reset({Running(0, "一楼"), Running(1, "二楼", 1)});
    }
};

// The rows show the order of the checks: an empty title after trimming comes before a missing
// card, so "" with card -1 gives NoTitle. Length is counted in encoded bytes, not characters. 51
// 'x' pass and 52 fail. 25 of the CJK character plus one 'x' make 51, so each such character
// counts as two bytes. The emoji cannot be held by GBK at all.
TEST(ChannelFieldsTest, ChecksInOrder) {
    struct Case {
        ChannelFields fields;
        ChannelFieldProblem problem;
    };
    const Case cases[] = {
        {{"  a ", 0, ""}, ChannelFieldProblem::None},
        {{"   ", 0, ""}, ChannelFieldProblem::NoTitle},
        {{"", -1, ""}, ChannelFieldProblem::NoTitle},
        {{"a", -1, ""}, ChannelFieldProblem::NoSoundCard},
        {{QString(51, 'x'), 0, ""}, ChannelFieldProblem::None},
        {{QString(52, 'x'), 0, ""}, ChannelFieldProblem::TitleTooLong},
        {{QString(25, QChar(0x4E00)) + "x", 0, ""}, ChannelFieldProblem::None},   // 51 bytes
        {{QString(26, QChar(0x4E00)), 0, ""}, ChannelFieldProblem::TitleTooLong}, // 52 bytes
        {{"广播😀", 0, ""}, ChannelFieldProblem::NotGbk},
    };
    // Streams the title so that a failing row names its input.
    for (const Case& c : cases) EXPECT_EQ(CheckChannelFields(c.fields), c.problem) << c.fields.Title.toStdString();
    EXPECT_EQ(ChannelFieldMessage(ChannelFieldProblem::NoTitle), "请填写名称");
    EXPECT_EQ(ChannelFieldMessage(ChannelFieldProblem::NoSoundCard), "请选择声卡播放");
}

// With nothing edited yet, the first Select has no entry to store into. The fields passed are
// ignored, even invalid ones, and OnStored is not called.
TEST_F(ChannelWorkListTest, FirstSelectionOnlyLoads) {
    EXPECT_EQ(list.EditIndex(), -1);
    EXPECT_EQ(list.Select(1, {"ignored", -1, ""}), ChannelFieldProblem::None);
    EXPECT_EQ(list.EditIndex(), 1);
    EXPECT_TRUE(stored.empty());
    // FieldsOf reads the title, card and memo back out of the entry.
    const ChannelFields f = list.FieldsOf(1);
    EXPECT_EQ(f.Title, "二楼");
    EXPECT_EQ(f.SoundCard, 1);
    EXPECT_EQ(f.Memo, "memo 二楼");
}

// The fields go into entry 0, the one edited before the switch, and not into the entry being
// selected. The title keeps its spaces even though the check trims them.
TEST_F(ChannelWorkListTest, SelectingAnotherStoresTheFieldsAsTyped) {
    list.Select(0, {});
    EXPECT_EQ(list.Select(1, {"  一楼东 ", 3, "新备注"}), ChannelFieldProblem::None);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Origin, 0);
    EXPECT_EQ(stored[0].Channel.Config.Title, "  一楼东 ");
    EXPECT_EQ(stored[0].Channel.Config.SoundCard, 3);
    EXPECT_EQ(stored[0].Memo, "新备注");
    // The rest of the channel stays as it was.
    EXPECT_EQ(stored[0].Channel.Config.DayListFile, "/lists/0.lst");
    // Titles shows the stored title at once, in list order.
    EXPECT_EQ(list.Titles(), QStringList({"  一楼东 ", "二楼"}));
}

// Each refusal returns its problem and keeps entry 0 as the edit, so the operator stays on the
// entry that is wrong.
TEST_F(ChannelWorkListTest, ARefusedStoreKeepsEditing) {
    list.Select(0, {});
    EXPECT_EQ(list.Select(1, {" ", 0, ""}), ChannelFieldProblem::NoTitle);
    EXPECT_EQ(list.Select(1, {"x", -1, ""}), ChannelFieldProblem::NoSoundCard);
    EXPECT_EQ(list.EditIndex(), 0);
    EXPECT_TRUE(stored.empty());
    EXPECT_EQ(list.Titles(), QStringList({"一楼", "二楼"}));
}

// Add checks the fields and appends a new entry built from them. The entry gets defaults for the
// rest: volume 0, PlayOn, ListMode, no day list, and Origin -1. The edit stays on entry 0.
TEST_F(ChannelWorkListTest, AddKeepsWhatIsEditedAndItsFields) {
    list.Select(0, {});
    EXPECT_EQ(list.Add({"三楼", 2, "新"}), ChannelFieldProblem::None);
    EXPECT_EQ(list.EditIndex(), 0);
    ASSERT_EQ(list.Entries().size(), 3u);
    const ChannelEntry& added = list.Entries()[2];
    EXPECT_EQ(added.Origin, -1);
    EXPECT_EQ(added.Channel.Config.Title, "三楼");
    EXPECT_EQ(added.Channel.Config.SoundCard, 2);
    EXPECT_EQ(added.Channel.Config.Volume, 0);
    EXPECT_EQ(added.Channel.Config.PlayState, PlayOn);
    EXPECT_EQ(added.Channel.Config.PlayMode, ListMode);
    EXPECT_TRUE(added.Channel.Config.DayListFile.isEmpty());
    // Selecting another entry now stores the same fields into the channel edited before.
    list.Select(1, {"三楼", 2, "新"});
    // There is one store only, into entry 0, carrying the title that was typed for the added
    // entry.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Origin, 0);
    EXPECT_EQ(stored[0].Channel.Config.Title, "三楼");
}

// Even with nothing being edited, Add still runs the field check and appends nothing when it
// fails.
TEST_F(ChannelWorkListTest, AddRefusesWhatSelectionRefuses) {
    EXPECT_EQ(list.Add({"", 0, ""}), ChannelFieldProblem::NoTitle);
    EXPECT_EQ(list.Add({"x", -1, ""}), ChannelFieldProblem::NoSoundCard);
    EXPECT_EQ(list.Entries().size(), 2u);
}

// Entry 2 came from Add, so storing into it changes the list but does not call OnStored.
TEST_F(ChannelWorkListTest, EditsOfAnAddedChannelStayInTheList) {
    list.Add({"三楼", 0, ""});
    list.Select(2, {});
    list.Select(0, {"三楼B", 1, "m"});
    EXPECT_TRUE(stored.empty());  // no running channel to tell
    EXPECT_EQ(list.Entries()[2].Channel.Config.Title, "三楼B");
}

// Removing an entry ends the edit, even when the removed entry is not the one being edited. The
// entries that remain keep their Origin.
TEST_F(ChannelWorkListTest, RemoveEndsTheEdit) {
    list.Select(1, {});
    list.Remove(0);
    EXPECT_EQ(list.EditIndex(), -1);
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Entries()[0].Origin, 1);
    // The last entry goes, leaving an empty list; a further Remove(0) must be tolerated.
    list.Remove(0);
    EXPECT_TRUE(list.Entries().empty());
    list.Remove(0);  // nothing selected: nothing happens
}

}  // namespace

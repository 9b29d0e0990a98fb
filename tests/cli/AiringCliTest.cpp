// tessora-cli check and report on a small station folder: the exact lines, the exit status,
// and the errors.
#include "settings/ChannelFile.h"
#include "CliRun.h"
#include "lists/PeriodicList.h"
#include "TempFolder.h"

#include <QDate>
#include <QtEndian>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace tessora;

namespace {

// A short mono 16-bit WAV file of silence.
QByteArray SilentWav(uint32_t frames) {
    // Each mono 16-bit frame takes 2 bytes, so SilentWav(8000) holds 16000 data bytes, one second
    // at 8000 frames a second.
    const uint32_t rate = 8000, dataBytes = frames * 2;
    QByteArray wav;
    // RIFF stores its integers little-endian; both helpers capture `wav` by reference, so each
    // call appends to the same array in the order the header needs.
    const auto u32 = [&](uint32_t v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav += "RIFF";
    // The RIFF size counts everything after this field: 4 bytes of "WAVE", 8 + 16 bytes of fmt
    // chunk and 8 bytes of data header make 36, plus the samples.
    u32(36 + dataBytes);
    wav += "WAVEfmt ";
    // 16 is the length of the fmt chunk body for plain PCM.
    u32(16);
    u16(1);         // PCM
    u16(1);         // mono
    u32(rate);
    // Byte rate is rate times the 2-byte block align: 8000 × 2 = 16000.
    u32(rate * 2);  // bytes per second
    u16(2);         // block align
    u16(16);        // bits
    wav += "data";
    u32(dataBytes);
    // Zero bytes are silence in signed 16-bit PCM.
    wav += QByteArray(static_cast<qsizetype>(dataBytes), '\0');
    return wav;
}

// The report as run at `now`: items whose start is still to come then are pending.
QProcessEnvironment At(const QString& now) {
    // Starts from the test's own environment so the child keeps everything else, and only the
    // clock it reads is moved.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TESSORA_NOW", now);
    return env;
}
// A moment after every test day (2026-12-11 and 12), so no item's start is still to come and each
// unheard item counts as missed.
const QString kLongAfter = "2027-01-01T00:00:00.000";

// Two outputs on the null audio back end make sound cards 0 and 1 the valid ones, which is the
// range the no-device message below names.
QProcessEnvironment TwoOutputs() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TESSORA_AUDIO", "null");
    env.insert("TESSORA_AUDIO_DEVICES", "2");
    return env;
}

// Channel 0 follows one.lst; channel 1, on a sound card that is not there, a week list that
// names two.lst on Fridays only.
class StationFolder {
public:
    // Item numbers in the lines of check and report follow the order of lines given to make-list,
    // starting at 1.
    StationFolder() {
        // 8000 frames of silence: a valid one-second file that check accepts.
        dir.Write("bell.wav", SilentWav(8000));
        // Exists but holds text, so check gets past the missing-file test and reports item 3 as
        // unplayable with the reader's message.
        dir.Write("bad.wav", "not a sound");
        // gone.wav is never written (file-missing); "hidden" at 08:00:05–08:00:20 lies inside item
        // 1's 08:00:00–08:00:30 (never-due); the last item plays a device, not a file.
        MakeList("one", "上课铃\t08:00:00\t08:00:30\tfile\t" + Path("bell.wav") + "\t0\t0\n"
                        "gone\t09:00:00\t09:01:00\tfile\t" + Path("gone.wav") + "\t0\t0\n"
                        "bad\t10:00:00\t10:01:00\tfile\t" + Path("bad.wav") + "\t0\t0\n"
                        "hidden\t08:00:05\t08:00:20\tfile\t" + Path("bell.wav") + "\t0\t0\n"
                        "radio\t19:00:00\t20:00:00\tdevice\t收音机\t0\t0\n");
        MakeList("two", "bell\t08:00:00\t08:00:30\tfile\t" + Path("bell.wav") + "\t0\t0\n");
        // Seven entries, Sunday first as in the resolve test; index 5 is Friday, so 2026-12-11 (a
        // Friday) gets two.lst and 2026-12-12 gets nothing.
        WritePeriodicList(Path("week"), {"", "", "", "", "", Path("two.lst"), ""});
        ChannelConfig one, two;
        one.Title = "一号";
        one.DayListFile = Path("one.lst");
        two.Title = "二号";
        // Outside the two outputs TwoOutputs sets up, so check reports channel 1 as no-device.
        two.SoundCard = 5;
        two.PeriodicListFile = Path("week.lsm");
        // Channels are numbered by their order here: 0 and 1 are the first field of each check and
        // report line.
        TChannelFile().SaveChannels(Path("tessora.cfg"), {one, two});
    }
    QString Path(const QString& name = QString()) const { return dir.Path(name); }
    // The items go to make-list on standard input; make-list adds ".lst" to the name.
    void MakeList(const QString& name, const QString& items) const {
        EXPECT_EQ(Cli({"make-list", Path(name)}, items.toUtf8()).status, 0);
    }

    // Public so tests can write logs, folders and pipes into the station.
    TempFolder dir;
};

}  // namespace

TEST(CliCheck, NamesEachProblemOfTheDayAndExitsOne) {
    StationFolder s;
    // Friday: channel 1's list is two.lst, whose only item is playable, so its one problem is the
    // sound card.
    const CliRun friday = Cli({"check", s.Path(), "2026-12-11"}, {}, TwoOutputs());
    EXPECT_EQ(friday.status, 1) << friday.err.toStdString();
    // The output ends with a newline, so four problem lines split into five parts, the last empty.
    const QStringList lines = friday.out.split('\n');
    ASSERT_EQ(lines.size(), 5) << friday.out.toStdString();
    EXPECT_EQ(lines[0], "0\t一号\t2\tfile-missing\t" + s.Path("gone.wav"));
    EXPECT_TRUE(lines[1].startsWith("0\t一号\t3\tfile-unplayable\t")) << lines[1].toStdString();
    // The fifth field carries the reader's message for bad.wav; only that it is non-empty is
    // checked.
    EXPECT_GT(lines[1].split('\t').value(4).size(), 0) << "the reader's message";
    EXPECT_EQ(lines[2], "0\t一号\t4\tnever-due\tearlier item 1 covers its whole time");
    // The item field is empty because the problem belongs to the channel, not to one item.
    EXPECT_EQ(lines[3], "1\t二号\t\tno-device\tsound card 5; the outputs are 0 to 1");
    EXPECT_EQ(lines[4], "");

    const CliRun saturday = Cli({"check", s.Path(), "2026-12-12"}, {}, TwoOutputs());
    EXPECT_EQ(saturday.status, 1);
    // On Saturday channel 1 has no list at all, so its line becomes no-list, naming the week file
    // and the weekday.
    EXPECT_TRUE(saturday.out.endsWith("1\t二号\t\tno-list\t" + s.Path("week.lsm") + " names no day list for 2026-12-12 Sat\n"))
        << saturday.out.toStdString();
}

TEST(CliCheck, ACleanStationSaysNothingAndExitsZero) {
    StationFolder s;
    // Overwrites one.lst with the bell item alone, dropping every item that had a problem.
    s.MakeList("one", "上课铃\t08:00:00\t08:00:30\tfile\t" + s.Path("bell.wav") + "\t0\t0\n");
    ChannelConfig one;
    one.Title = "一号";
    one.DayListFile = s.Path("one.lst");
    // Card 1 is the last valid output of the two.
    one.SoundCard = 1;
    // Saving one channel drops channel 1 with its bad card, so nothing is left to report and the
    // exit status is 0.
    TChannelFile().SaveChannels(s.Path("tessora.cfg"), {one});
    const CliRun run = Cli({"check", s.Path(), "2026-12-11"}, {}, TwoOutputs());
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "");
}

TEST(CliCheck, ChecksTomorrowUnlessToldADate) {
    StationFolder s;
    // An all-empty week makes the day the check picks show up as a no-list line naming that day.
    WritePeriodicList(s.Path("week"), PeriodicList(7));  // nothing on any day
    const CliRun run = Cli({"check", s.Path()}, {}, TwoOutputs());
    EXPECT_EQ(run.status, 1);
    // Tomorrow is taken from the test's clock in the format the no-list message uses.
    const QString tomorrow = QDate::currentDate().addDays(1).toString("yyyy-MM-dd");
    EXPECT_TRUE(run.out.contains("\tno-list\t" + s.Path("week.lsm") + " names no day list for " + tomorrow))
        << run.out.toStdString();
}

TEST(CliReport, MatchesTheItemsOfTheDayAgainstTheLog) {
    StationFolder s;
    // Log fields: moment, channel (-1 for the startup line), title, event, item number, item name,
    // path, and a last field that on start lines is the milliseconds after the item's start
    // (08:00:00.250 gives 250) and on error lines the message.
    s.dir.Write("asrun/2026-12-11.tsv",
                "2026-12-11T07:59:58.100\t-1\t\tstartup\t\t\t\t\n"
                "2026-12-11T08:00:00.250\t0\t一号\tstart\t1\t上课铃\t" + s.Path("bell.wav").toUtf8() + "\t250\n"
                "2026-12-11T08:00:01.250\t0\t一号\tend\t1\t上课铃\t" + s.Path("bell.wav").toUtf8() + "\t0\n"
                "2026-12-11T08:00:01.700\t0\t一号\tstart\t1\t上课铃\t" + s.Path("bell.wav").toUtf8() + "\t1700\n"
                "2026-12-11T08:00:02.000\t1\t二号\tstart\t1\tbell\t" + s.Path("bell.wav").toUtf8() + "\t2000\n"
                "2026-12-11T09:00:00.500\t0\t一号\terror\t2\tgone\t" + s.Path("gone.wav").toUtf8() + "\tFile not found\n");
    // The report reads the log under asrun/ named by the day.
    const CliRun friday = Cli({"report", s.Path(), "2026-12-11"}, {}, At(kLongAfter));
    EXPECT_EQ(friday.status, 0) << friday.err.toStdString();
    // Columns: channel, title, item, name, start, end, heard-at or missed, lateness; item 1
    // started twice and the report shows the first start, 08:00:00.250 with 250, so it counts once
    // in heard. Item 2 has only an error line and is missed.
    EXPECT_EQ(friday.out,
              "0\t一号\t1\t上课铃\t08:00:00\t08:00:30\t08:00:00.250\t250\n"
              "0\t一号\t2\tgone\t09:00:00\t09:01:00\tmissed\t\n"
              "0\t一号\t3\tbad\t10:00:00\t10:01:00\tmissed\t\n"
              "0\t一号\t4\thidden\t08:00:05\t08:00:20\tmissed\t\n"
              "1\t二号\t1\tbell\t08:00:00\t08:00:30\t08:00:02.000\t2000\n"
              "total\t5\theard\t2\tmissed\t3\tpending\t0\n");

    // Saturday: no list on channel 1, and no log at all.
    const CliRun saturday = Cli({"report", s.Path(), "2026-12-12"}, {}, At(kLongAfter));
    // With no log file at all the report still succeeds; channel 1 has no list on Saturday, so the
    // total drops to channel 0's 4 items, all missed.
    EXPECT_EQ(saturday.status, 0);
    EXPECT_TRUE(saturday.out.endsWith("0\t一号\t4\thidden\t08:00:05\t08:00:20\tmissed\t\ntotal\t4\theard\t0\tmissed\t4\tpending\t0\n"))
        << saturday.out.toStdString();
}

TEST(CliReportAndCheck, FailuresAreOneLine) {
    StationFolder s;
    // A folder without tessora.cfg, for the file-not-found cases.
    TempFolder empty;
    ExpectFailure(Cli({"report", empty.Path(), "2026-12-11"}), "tessora.cfg: File not found");
    ExpectFailure(Cli({"check", empty.Path(), "2026-12-11"}), "tessora.cfg: File not found");
    // A file given where the station folder is expected.
    ExpectFailure(Cli({"report", s.Path("one.lst"), "2026-12-11"}), "not a folder");
    // Month 13 fails the date parse, as a word does below.
    ExpectFailure(Cli({"report", s.Path(), "2026-13-01"}), "not a date");
    ExpectFailure(Cli({"check", s.Path(), "tomorrow"}), "not a date");
    // report needs a date; check takes it as optional, so "check" without even a folder gets its
    // own usage line.
    ExpectFailure(Cli({"report", s.Path()}), "usage: tessora-cli report FOLDER YYYY-MM-DD");
    ExpectFailure(Cli({"check"}), "usage: tessora-cli check FOLDER [YYYY-MM-DD]");
    // A folder at the log's path makes reading the log fail, and report says why.
    s.dir.MakeFolder("asrun/2026-12-11.tsv");
    ExpectFailure(Cli({"report", s.Path(), "2026-12-11"}), "2026-12-11.tsv: Is a folder");
    // TESSORA_NOW is only read by report, and "noon" is not in the moment form.
    const CliRun badNow = Cli({"report", s.Path(), "2026-12-12"}, {}, At("noon"));
    ExpectFailure(badNow, "TESSORA_NOW is not a moment");
}

TEST(CliReport, ItemsStillToComeTodayArePendingNotMissed) {
    StationFolder s;
    s.dir.Write("asrun/2026-12-11.tsv",
                "2026-12-11T08:00:00.250\t0\t一号\tstart\t1\t上课铃\t" + s.Path("bell.wav").toUtf8() + "\t250\n");
    // 09:00:00 exactly is not to come any more; 10:00 is. The next day is all to come.
    const CliRun nine = Cli({"report", s.Path(), "2026-12-11"}, {}, At("2026-12-11T09:00:00.000"));
    EXPECT_EQ(nine.status, 0) << nine.err.toStdString();
    // Channel 1's bell has no start line in this log, so it is missed; totals are heard 1, missed
    // 3, pending 1.
    EXPECT_EQ(nine.out,
              "0\t一号\t1\t上课铃\t08:00:00\t08:00:30\t08:00:00.250\t250\n"
              "0\t一号\t2\tgone\t09:00:00\t09:01:00\tmissed\t\n"
              "0\t一号\t3\tbad\t10:00:00\t10:01:00\tpending\t\n"
              "0\t一号\t4\thidden\t08:00:05\t08:00:20\tmissed\t\n"
              "1\t二号\t1\tbell\t08:00:00\t08:00:30\tmissed\t\n"
              "total\t5\theard\t1\tmissed\t3\tpending\t1\n");
    // A moment on the day before: every unheard item is pending, while item 1 still counts as
    // heard from the log.
    const CliRun early = Cli({"report", s.Path(), "2026-12-11"}, {}, At("2026-12-10T23:59:59.999"));
    EXPECT_TRUE(early.out.endsWith("total\t5\theard\t1\tmissed\t0\tpending\t4\n")) << early.out.toStdString();
}

TEST(CliReport, AChannelWhoseListCannotBeReadIsNamedAndTheOthersAreReported) {
    StationFolder s;
    // Channel 1's Friday list is gone, while its week file is still there.
    QFile::remove(s.Path("two.lst"));
    const CliRun run = Cli({"report", s.Path(), "2026-12-11"}, {}, At(kLongAfter));
    EXPECT_EQ(run.status, 1);
    // The unreadable channel gets one row with dashes for item, name, start and end and the reason
    // in place of heard-at; its items are left out of the total, which counts channel 0's 4.
    EXPECT_EQ(run.out,
              "0\t一号\t1\t上课铃\t08:00:00\t08:00:30\tmissed\t\n"
              "0\t一号\t2\tgone\t09:00:00\t09:01:00\tmissed\t\n"
              "0\t一号\t3\tbad\t10:00:00\t10:01:00\tmissed\t\n"
              "0\t一号\t4\thidden\t08:00:05\t08:00:20\tmissed\t\n"
              "1\t二号\t-\t-\t-\t-\tlist-unreadable\t" + s.Path("two.lst") + ": File not found\n"
              "total\t4\theard\t0\tmissed\t4\tpending\t0\n");
    // The same problem also goes to standard error, and sets the exit status to 1.
    EXPECT_EQ(run.err, "tessora-cli: channel 1 (二号): list-unreadable: " + s.Path("two.lst") + ": File not found\n");

    // A list cut short: its whole records are reported, and the cut is said.
    QFile one(s.Path("one.lst"));
    // Day-list records are 600 bytes each (2400 for four items), so 700 bytes is one whole record
    // and 100 left over.
    ASSERT_TRUE(one.resize(600 + 100));
    const CliRun cut = Cli({"report", s.Path(), "2026-12-11"}, {}, At(kLongAfter));
    EXPECT_EQ(cut.status, 1);
    // Only the first whole record of one.lst is reported, followed at once by channel 1's
    // unreadable row.
    EXPECT_TRUE(cut.out.startsWith("0\t一号\t1\t上课铃\t08:00:00\t08:00:30\tmissed\t\n1\t二号\t-")) << cut.out.toStdString();
    EXPECT_TRUE(cut.err.startsWith("tessora-cli: channel 0 (一号): list-damaged: " + s.Path("one.lst") +
                                   ": List is damaged: 700 bytes is not a whole number of 600-byte records"))
        << cut.err.toStdString();
}

TEST(CliReport, ALogLineCutShortIsCountedAsDamaged) {
    StationFolder s;
    const QByteArray bell = s.Path("bell.wav").toUtf8();
    // The second line was cut to "sta", and the last has no newline and no fields beyond the time.
    s.dir.Write("asrun/2026-12-11.tsv",
                "2026-12-11T08:00:00.250\t0\t一号\tstart\t1\t上课铃\t" + bell + "\t250\n"
                "2026-12-11T08:00:02.000\t1\t二号\tsta\n"  // cut by a crash, ended by the next start
                "2026-12-11T08:00:03.000\t0\t一号\tend\t1\t上课铃\t" + bell + "\t40\n"
                "2026-12-11T11:32");
    const CliRun run = Cli({"report", s.Path(), "2026-12-11"}, {}, At(kLongAfter));
    EXPECT_EQ(run.status, 1);
    // Channel 1's start line is the damaged one, so its bell is missed; the damaged count is added
    // to the totals line only here, where there is damage.
    EXPECT_TRUE(run.out.endsWith("1\t二号\t1\tbell\t08:00:00\t08:00:30\tmissed\t\n"
                                 "total\t5\theard\t1\tmissed\t4\tpending\t0\tdamaged\t2\n"))
        << run.out.toStdString();
    // Damaged lines are named by their 1-based line numbers in the log.
    EXPECT_TRUE(run.err.contains("2026-12-11.tsv: 2 damaged lines (line 2, 4)")) << run.err.toStdString();
}

// A channel file cut inside its second record: the first channel is all that can be read, and
// every command that reads the file says so.
TEST(CliReportAndCheck, AChannelFileCutInsideARecordIsNamedAsDamaged) {
    StationFolder s;
    QFile file(s.Path("tessora.cfg"));
    // ChannelLayout::Size is 580 bytes, so 580 + 300 = 880 leaves one whole channel and a cut
    // second one.
    ASSERT_TRUE(file.resize(int(ChannelLayout::Size) + 300));
    const QString damage = s.Path("tessora.cfg") + ": 880 bytes is not a whole number of 580-byte channel records "
                                                   "(300 bytes left over)";

    const CliRun check = Cli({"check", s.Path(), "2026-12-11"}, {}, TwoOutputs());
    EXPECT_EQ(check.status, 1);
    // Channel 0 is still checked in full, its problems first.
    EXPECT_TRUE(check.out.startsWith("0\t一号\t2\tfile-missing\t")) << check.out.toStdString();
    // The damage line uses the index of the first channel that could not be read, 1, with empty
    // title and item.
    EXPECT_TRUE(check.out.endsWith("1\t\t\tchannel-file-damaged\t" + damage + "\n")) << check.out.toStdString();

    const CliRun report = Cli({"report", s.Path(), "2026-12-11"}, {}, At(kLongAfter));
    EXPECT_EQ(report.status, 1);
    // Only channel 0's 4 items are reported, so the total is 4.
    EXPECT_TRUE(report.out.endsWith("0\t一号\t4\thidden\t08:00:05\t08:00:20\tmissed\t\n"
                                    "total\t4\theard\t0\tmissed\t4\tpending\t0\n"))
        << report.out.toStdString();
    EXPECT_EQ(report.err, "tessora-cli: the channel file is damaged: " + damage + "; reporting the channels read before it\n");

    const CliRun channels = Cli({"channels", s.Path("tessora.cfg")});
    EXPECT_EQ(channels.status, 1);
    // Columns: title, sound card, play state, play mode, volume, day list, periodic list, as in
    // the channels test.
    EXPECT_EQ(channels.out, "一号\t0\t0\t0\t0\t" + s.Path("one.lst") + "\t\n");
    EXPECT_EQ(channels.err, "tessora-cli: the channel file is damaged: " + damage + "; listing the channels read before it\n");
}

TEST(CliCheck, APipeInAFolderItemIsUnplayable) {
    StationFolder s;
    // A folder item plays the files inside the folder.
    s.dir.MakeFolder("music");
    s.dir.Write("music/a.wav", SilentWav(800));
    // mkfifo makes a named pipe; b.mp3 has an audio name but is not a regular file, so check names
    // it as unplayable.
    ASSERT_EQ(::mkfifo(s.Path("music/b.mp3").toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(s.Path("music/notes").toLocal8Bit().constData(), 0600), 0);  // not an audio name
    // Overwrites one.lst with a single folder item, so the pipe's problem is item 1.
    s.MakeList("one", "music\t12:00:00\t12:30:00\tfolder\t" + s.Path("music") + "\t0\t0\n");
    const CliRun run = Cli({"check", s.Path(), "2026-12-11"}, {}, TwoOutputs());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.startsWith("0\t一号\t1\tfile-unplayable\t" + s.Path("music/b.mp3") + ": Not a regular file\n"))
        << run.out.toStdString();
    // A pipe whose name is not an audio name is passed over by the check without any line.
    EXPECT_FALSE(run.out.contains("notes"));
}

// The player's own thread on a real event loop, and the real mixer channel behind it.
#include "player/Analysis.h"
#include "CaptureAnalysis.h"
#include "lists/FileError.h"
#include "lists/PlayList.h"
#include "PlayerTestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

namespace tessora::test {
namespace {

// Generous: the CI machine may be slow and busy.
constexpr int kPatienceMs = 30000;

// Polls `done` until it holds or `timeoutMs` passes, running Qt's queued events between polls so
// that signals sent from the player's thread reach this thread. The 5 ms sleep keeps the loop from
// spinning. It returns a fresh call of `done`, so a condition that becomes true just at the
// deadline still counts.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = kPatienceMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The predicate is never true, so this only runs the event loop for `ms` milliseconds. Tests use
// it to let a player work, or to show that nothing more arrives.
void RunEventsFor(int ms) {
    WaitFor([] { return false; }, ms);
}

// Ignores both integer arguments and hands out a FakeChannel, so these thread tests need no sound
// output.
PlayerChannelFactory FakeFactory() {
    return [](int, int) { return std::make_unique<FakeChannel>(); };
}

TEST(PlayerThread, TicksOnTheGuiThreadUntilTerminated) {
    TListPlayer player;
    FakePanel panel;
    player.Title = "一号";
    player.SetPanel(&panel);
    player.DayList.Items = {Item(1, "a", 0, At(23, 59, 59), "/m/a.wav")};
    player.CreateChannel(0, FakeFactory());
    QSignalSpy finished(&player, &TListPlayer::Finished);
    player.Start();
    player.Start();  // a running player is not started twice
    EXPECT_TRUE(player.IsRunning());
    // Three caption writes, rather than the single one a start could make, show that ticks keep
    // coming on their own.
    ASSERT_TRUE(WaitFor([&] { return panel.captionWrites >= 3; }));
    // The panel must be written from the thread that runs this test, not from the player's thread.
    EXPECT_EQ(panel.writerThread, std::this_thread::get_id());
    EXPECT_EQ(player.Channel()->FileName(), "/m/a.wav");

    // Terminate does not finish at once: Finished comes through the event loop, so the test waits
    // for it.
    player.Terminate();
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
    // The signal's only argument is the player itself, so one handler can serve many players and
    // still tell which one ended.
    EXPECT_EQ(finished.at(0).at(0).value<TListPlayer*>(), &player);
    EXPECT_EQ(player.Channel(), nullptr);
    EXPECT_TRUE(player.DayList.Items.empty());
    EXPECT_FALSE(player.IsRunning());
    // The day list and channel are gone after Terminate, but the panel pointer stays set.
    EXPECT_EQ(player.Panel(), &panel);  // for the main window to remove

    // A player is not restarted.
    const int writes = panel.captionWrites;
    // After termination Start does nothing: over 1.2 s of events there is no new caption write and
    // no second Finished.
    player.Start();
    RunEventsFor(1200);
    EXPECT_EQ(panel.captionWrites, writes);
    EXPECT_EQ(finished.count(), 1);
}

TEST(PlayerThread, APlayerThatNeverRanIsTornDownOnTerminate) {
    TListPlayer player;
    player.CreateChannel(0, FakeFactory());
    QSignalSpy finished(&player, &TListPlayer::Finished);
    // Terminate twice on a player that never started: Finished comes exactly once, and the 200 ms
    // run afterwards would catch a late duplicate.
    player.Terminate();
    player.Terminate();
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
    RunEventsFor(200);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(player.Channel(), nullptr);
}

TEST(PlayerThread, APlayerMayBeDeletedFromItsFinishedSignal) {
    // The QPointer becomes null once deleteLater has run, so the wait below proves the player
    // could delete itself from inside its own signal.
    QPointer<TListPlayer> player = new TListPlayer;
    player->CreateChannel(0, FakeFactory());
    QObject::connect(player, &TListPlayer::Finished, [](TListPlayer* p) { p->deleteLater(); });
    player->Start();
    RunEventsFor(100);
    player->Terminate();
    ASSERT_TRUE(WaitFor([&] { return player.isNull(); }));
}

TEST(PlayerThread, DestroyingARunningPlayerDoesNotHang) {
    // Destroying the player after 0, 30 and 700 ms catches it at different points of its loop. The
    // test passes simply by returning.
    for (int waitMs : {0, 30, 700}) {
        auto player = std::make_unique<TListPlayer>();
        FakePanel panel;
        player->SetPanel(&panel);
        player->CreateChannel(0, FakeFactory());
        player->Start();
        RunEventsFor(waitMs);
        player.reset();  // with a tick queued, running or the loop asleep
        // Lets events that the destroyed player left queued run out before the next round begins.
        RunEventsFor(50);
    }
}

TEST(PlayerThread, ManyPlayersEndTogether) {
    std::vector<std::unique_ptr<TListPlayer>> players;
    int finished = 0;
    // Six players, on channels 0 to 5, each with its own thread. The shared counter is captured by
    // reference and lives until the end of the test.
    for (int i = 0; i < 6; ++i) {
        players.push_back(std::make_unique<TListPlayer>());
        players.back()->CreateChannel(i, FakeFactory());
        QObject::connect(players.back().get(), &TListPlayer::Finished, [&] { ++finished; });
        players.back()->Start();
    }
    RunEventsFor(600);
    for (auto& p : players) p->Terminate();
    // Every player must report Finished, not just the first one terminated.
    ASSERT_TRUE(WaitFor([&] { return finished == 6; }));
}

// ---------------------------------------------------------------------------------------------
// Choosing list files

TEST(PlayerLists, ADayListReplacesThePeriodicListAndStartsThePlayer) {
    TempFolder t;
    TPlayList list;
    list.Items = {Item(1, "早铃", At(8, 0, 0), At(8, 0, 30), "/m/bell.wav")};
    // SaveToFile returns the path it wrote, and that path is what DayListFile must equal after the
    // apply.
    const QString path = list.SaveToFile(t.Path("day.LST"));
    TListPlayer player;
    player.CreateChannel(0, FakeFactory());
    // The periodic list, the stopped state and the item index are set here only so the assertions
    // can show that loading a day list resets each of them.
    player.PeriodicListFile = "/lists/week.lsm";
    player.PeriodicList = QStringList(7, "/lists/x.lst");
    player.PlayState = PlayStopped;
    player.CurrentItem.Index = 1;
    player.ApplyListFile(path);
    EXPECT_TRUE(player.PeriodicListFile.isEmpty());
    EXPECT_TRUE(player.PeriodicList.isEmpty());
    EXPECT_EQ(player.DayListFile, path);
    ASSERT_EQ(player.DayList.Items.size(), 1u);
    EXPECT_EQ(player.DayList.Items[0].Title, "早铃");
    // Index -1 leaves no current item, so the next tick chooses one from the new list.
    EXPECT_EQ(player.CurrentItem.Index, -1);
    EXPECT_EQ(player.PlayState, PlayOn);
    EXPECT_TRUE(player.IsRunning());
    // ApplyListFile started the player, so it must be terminated and its Finished awaited before
    // the test ends.
    QSignalSpy finished(&player, &TListPlayer::Finished);
    player.Terminate();
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
}

TEST(PlayerLists, AListThatCannotBeReadLeavesTheChannelAsItWas) {
    TempFolder t;
    const QString bad = t.Write("bad.lst");
    // The file is grown one byte past kMaxStationFileBytes so reading it fails on size. The week
    // file below fails because it does not exist.
    ASSERT_TRUE(QFile::resize(bad, kMaxStationFileBytes + 1));
    const QString badWeek = t.Path("missing.lsm");
    TListPlayer player;
    player.DayListFile = "/lists/old.lst";
    player.DayList.Items = {Item(1, "旧", 0, At(1, 0, 0), "/m/old.wav")};
    player.PlayState = PlayPaused;
    EXPECT_THROW(player.ApplyListFile(bad), EFileError);
    EXPECT_THROW(player.ApplyListFile(badWeek), EFileError);
    // Both failures throw before anything is assigned: the old list, its file name and the paused
    // state all remain.
    EXPECT_EQ(player.DayListFile, "/lists/old.lst");
    EXPECT_EQ(player.DayList.Items.size(), 1u);
    EXPECT_EQ(player.PlayState, PlayPaused);
    EXPECT_TRUE(player.PeriodicListFile.isEmpty());
    EXPECT_FALSE(player.IsRunning());
}

TEST(PlayerLists, APeriodicListKeepsTheDayListAndOtherFilesChangeNothing) {
    TempFolder t;
    // Seven CRLF lines: the empty middle ones stay as empty entries, and the final line break adds
    // no eighth entry.
    const QString week = t.Write("week.LSM", "a.lst\r\nb.lst\r\n\r\n\r\n\r\n\r\ng.lst\r\n");
    TListPlayer player;
    player.DayListFile = "/lists/old.lst";
    player.DayList.Items = {Item(1, "旧", 0, At(1, 0, 0), "/m/old.wav")};
    player.PlayState = PlayStopped;
    player.ApplyListFile(week);
    EXPECT_EQ(player.PeriodicListFile, week);
    EXPECT_EQ(player.PeriodicList, (QStringList{"a.lst", "b.lst", "", "", "", "", "g.lst"}));
    EXPECT_EQ(player.DayListFile, "/lists/old.lst");
    EXPECT_EQ(player.PlayState, PlayStopped);
    EXPECT_FALSE(player.IsRunning());

    // A file that is neither a day list nor a periodic list is ignored without an exception.
    player.ApplyListFile(t.Write("notes.txt"));
    EXPECT_EQ(player.PeriodicListFile, week);
    EXPECT_EQ(player.DayListFile, "/lists/old.lst");
}

// ---------------------------------------------------------------------------------------------
// The real mixer channel

// A 16-bit stereo WAV: the left channel silent, the right a square wave of `amplitude`.
QString WriteRightOnlyWav(const QString& path, uint32_t rate, uint32_t frames, int16_t amplitude) {
    QByteArray data;
    for (uint32_t f = 0; f < frames; ++f) {
        // The sign flips every 20 frames: frames 0 to 19 get -amplitude and frames 20 to 39 get
        // +amplitude.
        const int16_t right = (f / 20) % 2 ? amplitude : int16_t(-amplitude);
        const int16_t samples[2] = {0, right};
        data.append(reinterpret_cast<const char*>(samples), sizeof samples);
    }
    const auto le32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const auto le16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size is 36 header bytes plus the data. Byte rate is rate*4 and block align is 4,
    // because each frame holds two 16-bit samples.
    QByteArray wav = "RIFF" + le32(36 + uint32_t(data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(2) +
                     le32(rate) + le32(rate * 4) + le16(4) + le16(16) + "data" + le32(uint32_t(data.size())) + data;
    QFile file(path);
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
    // yields a QString.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wav);
    return path;
}

TEST(PlayerMixer, ASingleFilePlaysOnceWithItsLevelsOnTheRight) {
    TempFolder t;
    // 22050*3/2 = 33075 frames at 22050 Hz is 1.5 s, which is why the progress range must reach
    // 1500.
    const QString wav = WriteRightOnlyWav(t.Path("right.wav"), 22050, 22050 * 3 / 2, 20000);
    TListPlayer player;
    FakePanel panel;
    player.Title = "一号";
    player.SetPanel(&panel);
    player.Volume = -600;
    player.CreateChannel(0, MixerChannelFactory());
    ASSERT_NE(player.Channel(), nullptr);
    player.PlayMode = ManualMode;
    player.ManualFile = wav;
    QSignalSpy finished(&player, &TListPlayer::Finished);
    player.Start();
    // A positive right gauge shows the mixer is really sounding before the range and caption are
    // checked.
    ASSERT_TRUE(WaitFor([&] { return panel.maxRight > 0; }));
    EXPECT_EQ(panel.rangeMax, 1500);
    EXPECT_EQ(panel.caption, "一号手动播放");
    // Played once: the end arrives through the event loop and clears the single file.
    ASSERT_TRUE(WaitFor([&] { return player.ManualFile.isEmpty(); }));
    ASSERT_TRUE(WaitFor([&] { return player.Channel()->FileName().isEmpty(); }));
    // 20000 has the high byte 0x4E and -20000 0xB1: deviations of 78 and 79.
    EXPECT_EQ(panel.maxRight, int(std::sqrt(79.0f / 128) * 100));
    // The left channel holds only zeros, so its gauge must stay at 0.
    EXPECT_EQ(panel.maxLeft, 0);
    player.Terminate();
    ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
}

TEST(PlayerMixer, AFileTheMixerCannotOpenIsShownInThePanel) {
    TempFolder t;
    TListPlayer player;
    FakePanel panel;
    player.Title = "一号";
    player.SetPanel(&panel);
    player.CreateChannel(0, MixerChannelFactory());
    player.PlayMode = ManualMode;
    player.ManualFile = t.Path("gone.wav");
    // Tick is called directly, without Start, and WaitFor then runs the event loop until the
    // failure reaches the panel.
    player.Tick();  // the open's result arrives through the event loop
    EXPECT_TRUE(WaitFor([&] { return panel.caption == "一号(错误)File not found"; })) << panel.caption.toStdString();
    // 5000 bytes of 'z' are no WAV. Only the caption's error prefix is checked, because the rest
    // of the text comes from the mixer.
    player.ManualFile = t.Write("garbage.wav", QByteArray(5000, 'z'));
    player.Tick();
    EXPECT_TRUE(WaitFor([&] { return panel.fileLabel == "garbage.wav"; }));
    EXPECT_TRUE(panel.caption.startsWith("一号(错误)")) << panel.caption.toStdString();
    EXPECT_TRUE(player.Channel()->FileName().isEmpty());
}

// A sine tone of `ms` milliseconds, 44.1 kHz 16-bit stereo.
QString WriteTone(const QString& path, double hz, int ms) {
    // Frames are rate*ms/1000: 300 ms gives 13230 frames. The amplitude is 16000, and the same
    // sample is written to both channels.
    const uint32_t rate = 44100, frames = rate * uint32_t(ms) / 1000;
    QByteArray data;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = int16_t(std::lround(16000 * std::sin(2 * M_PI * hz * i / rate)));
        for (int channel = 0; channel < 2; ++channel) data.append(reinterpret_cast<const char*>(&v), 2);
    }
    const auto le32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const auto le16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF" + le32(36 + uint32_t(data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(2) + le32(rate) +
               le32(rate * 4) + le16(4) + le16(16) + "data" + le32(uint32_t(data.size())) + data);
    return path;
}

// Short sounds one after the other: each follows as soon as the one before has ended.
TEST(PlayerMixer, AFolderOfThreeShortFilesIsHeardInOrderWithinOneSecond) {
    TempFolder t;
    const QString folder = t.MakeFolder("chimes");
    const double tones[] = {523, 784, 1047};
    for (int i = 0; i < 3; ++i) WriteTone(folder + QString("/%1.wav").arg(i + 1), tones[i], 300);
    // The player and the capture folder both use output 3, so the recording checked below is this
    // player's alone.
    constexpr int kOutput = 3;
    {
        TListPlayer player;
        player.Title = "一号";
        player.SoundCard = kOutput;
        player.DayList.Items = {Item(1, "chimes", 0, At(23, 59, 59), folder, KindFolder)};
        player.CurrentItem.Index = -1;
        player.CreateChannel(kOutput, MixerChannelFactory());
        QSignalSpy finished(&player, &TListPlayer::Finished);
        player.Start();
        // 2.5 s leaves room for 0.9 s of tones plus any start-up delay.
        RunEventsFor(2500);
        player.Terminate();
        ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
    }
    // The first eight characters of the environment variable are dropped, and the per-device
    // folder is appended to what remains.
    const auto capture = CaptureTimeline::Load(qEnvironmentVariable("TESSORA_AUDIO").mid(8) + QString("/device-%1").arg(kOutput));
    ASSERT_TRUE(capture);
    const int64_t from = capture->StartUnixMs(), to = from + 3000;
    const auto first = capture->FirstSound(tones[0], from, to);
    ASSERT_TRUE(first);
    // The second and third tones are both searched for from the first tone's time, so their order
    // is checked by the comparisons below, not by the search windows.
    const auto second = capture->FirstSound(tones[1], *first, to), third = capture->FirstSound(tones[2], *first, to);
    ASSERT_TRUE(second && third);
    EXPECT_LT(*first, *second);
    EXPECT_LT(*second, *third);
    // 1000-300 = 700: if the third tone starts at most 700 ms after the first, its 300 ms ends
    // within one second of the first start.
    EXPECT_LE(*third - *first, 1000 - 300) << "all three within one second";
}

TEST(PlayerMixer, AnUnknownSoundCardFallsBackToTheDefaultOutput) {
    TListPlayer player;
    // -3 names no card: one Alert is raised and a channel is still made. Card 99 must likewise
    // yield a channel.
    player.SoundCard = -3;
    QSignalSpy alerts(&player, &TListPlayer::Alert);
    player.CreateChannel(0, MixerChannelFactory());
    EXPECT_EQ(alerts.count(), 1);
    EXPECT_NE(player.Channel(), nullptr);
    TListPlayer far;
    far.SoundCard = 99;
    far.CreateChannel(1, MixerChannelFactory());
    EXPECT_NE(far.Channel(), nullptr);
}

// Bells shorter than a panel tick: the end's peak is the level of what went out, measured on
// the output, whatever the file's length and at the channel's volume.
TEST(PlayerMixer, TheEndOfAShortBellCarriesThePeakSentToTheOutput) {
    TempFolder t;
    constexpr int kOutput = 2;
    struct Bell {
        int ms;
        int32_t volume;
    };
    // Five lengths from 100 to 500 ms, three of them at full volume and two attenuated, so the
    // logged peak is tested at several lengths and volumes.
    for (const Bell& bell : {Bell{100, 0}, Bell{150, 0}, Bell{250, -600}, Bell{400, 0}, Bell{500, -1200}}) {
        SCOPED_TRACE(bell.ms);
        const QString wav = WriteTone(t.Path(QString("bell-%1.wav").arg(bell.ms)), 880, bell.ms);
        std::vector<AsRunEvent> events;
        // Taken before the player exists, so the capture window below covers the whole bell.
        const int64_t from = QDateTime::currentMSecsSinceEpoch();
        {
            TListPlayer player;
            player.Title = "一号";
            player.Volume = bell.volume;
            player.SoundCard = kOutput;
            player.CreateChannel(kOutput, MixerChannelFactory());
            // Collects every as-run event. The End event's Detail carries the peak that is
            // compared below.
            player.OnAsRun = [&events](const AsRunEvent& e) { events.push_back(e); };
            player.PlayMode = ManualMode;
            player.ManualFile = wav;
            QSignalSpy finished(&player, &TListPlayer::Finished);
            player.Start();
            ASSERT_TRUE(WaitFor([&] { return player.ManualFile.isEmpty(); }));
            player.Terminate();
            ASSERT_TRUE(WaitFor([&] { return finished.count() == 1; }));
        }
        // 200 ms beyond the end allows for audio that is still leaving the output when the player
        // has finished.
        const int64_t to = QDateTime::currentMSecsSinceEpoch() + 200;
        const auto end = std::find_if(events.begin(), events.end(),
                                      [](const AsRunEvent& e) { return e.Kind == AsRunEventKind::End; });
        ASSERT_NE(end, events.end()) << "the bell never ended";
        EXPECT_EQ(end->File, wav);

        // What the output got: its loudest sample, on the gauges' scale.
        const auto capture =
            CaptureTimeline::Load(qEnvironmentVariable("TESSORA_AUDIO").mid(8) + QString("/device-%1").arg(kOutput));
        ASSERT_TRUE(capture);
        ASSERT_TRUE(capture->FirstLoud(from, to)) << "the bell was not heard";
        int heard = 0;
        // Steps through consecutive 50 ms windows from `from` to `to`, keeping the largest value
        // QuietestPeak reports for any of them.
        for (int64_t ms = from; ms < to; ms += 50) heard = std::max(heard, capture->QuietestPeak(ms, ms + 50, 50));
        // Above 1000 proves real sound reached the output, so the comparison that follows is
        // meaningful.
        EXPECT_GT(heard, 1000);
        // heard/32768 puts the sample on a 0 to 1 full scale, and GaugeLevel maps that to the
        // gauge value. One step of difference is allowed.
        EXPECT_NEAR(end->Detail.toInt(), GaugeLevel(float(heard) / 32768), 1)
            << "logged " << end->Detail.toStdString() << ", heard " << heard;
    }
}

}  // namespace
}  // namespace tessora::test

// The all-call and alarm windows offscreen, against channels that record their commands.
#include "broadcast/Alarm.h"
#include "FakeBroadcastChannels.h"
#include "broadcast/MultiAreaPlay.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <functional>

using namespace tessora;
using tessora::test::FakeBroadcastChannels;

// Each test builds its own FakeBroadcastChannels and window, so no command log or channel state
// carries over from one test to the next.
class BroadcastWindowsTest : public QObject {
    Q_OBJECT

    QString chosen;  // what the next file dialog answers
    // Records the folder the window passed to its file dialog, so a test can check that the dialog
    // opens in the window's music folder.
    QString askedFolder;

    // Builds an all-call window on "/music" whose file dialog records the folder it was given and
    // answers with `chosen`, then shows it so that later visibility checks start from a visible
    // window.
    std::unique_ptr<TFormMultiArea> AllCall(FakeBroadcastChannels& channels) {
        // The parent widget and the third argument are ignored; an empty `chosen` is what a
        // cancelled dialog returns.
        auto window = std::make_unique<TFormMultiArea>(channels, "/music", [this](QWidget*, const QString& folder, const QString&) {
            askedFolder = folder;
            return chosen;
        });
        window->show();
        return window;
    }

private slots:
    // The panel's fixed height holds 16 boxes without scrolling, while 20 boxes need the vertical
    // scroll bar, so its maximum becomes positive.
    void checkBoxesStayInsideThePanel_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("one") << 1 << false;
        QTest::newRow("sixteen") << 16 << false;
        QTest::newRow("twenty") << 20 << true;
    }
    void checkBoxesStayInsideThePanel() {
        QFETCH(int, count);
        QFETCH(bool, scrolls);
        FakeBroadcastChannels channels(count);
        auto window = AllCall(channels);
        TChannelChecks* checks = window->Checks();
        // The panel keeps one fixed size, whatever the channel count.
        QCOMPARE(checks->size(), QSize(465, 113));
        QCOMPARE(checks->BoxCount(), count);
        // The box geometries are in the scroll area's content widget coordinates, so they are
        // compared with that widget's rect and not with the viewport's.
        const QRect inside = checks->widget()->rect();
        for (int i = 0; i < count; ++i) {
            QCheckBox* box = checks->Box(i);
            QVERIFY2(inside.contains(box->geometry()), qPrintable(QString::number(i)));
            QCOMPARE(box->text(), channels.ChannelTitle(i));
            QVERIFY(!box->isChecked());
            // Every box is checked against each earlier box, so no two boxes overlap anywhere in
            // the grid.
            for (int j = 0; j < i; ++j) QVERIFY(!box->geometry().intersects(checks->Box(j)->geometry()));
        }
        QCOMPARE(checks->verticalScrollBar()->maximum() > 0, scrolls);
        QVERIFY(channels.log.isEmpty());  // showing takes nothing over
    }

    void allCallTakesCheckedChannelsWithTheChosenFile() {
        FakeBroadcastChannels channels(3);
        auto window = AllCall(channels);
        QCOMPARE(window->windowTitle(), QString("全呼广播"));
        QCOMPARE(window->tCurFile->text(), QString("当前曲目"));
        window->Checks()->Box(0)->click();
        // Checking a box takes the channel at once, with an empty file and no loop, which is why
        // the log line has two spaces.
        QCOMPARE(channels.log, QStringList({"take 0  once"}));  // no file yet: silent

        chosen.clear();  // a cancelled dialog changes nothing
        window->tOpen->click();
        // The dialog opens in the folder the window was built with.
        QCOMPARE(askedFolder, QString("/music"));
        QCOMPARE(window->tCurFile->text(), QString("当前曲目"));

        chosen = "/music/全校通知.mp3";
        window->tOpen->click();
        QCOMPARE(window->tCurFile->text(), chosen);
        // A file chosen after a take-over still reaches the channel that is already taken.
        QCOMPARE(channels.channels[0].file, chosen);
        window->Checks()->Box(2)->click();
        // A channel taken after the file is chosen gets that file at take-over.
        QCOMPARE(channels.channels[2].file, chosen);
        QVERIFY(!channels.channels[1].taken);

        // Unchecking gives the channel back, which clears its file and its taken flag in the fake.
        window->Checks()->Box(0)->click();
        QVERIFY(!channels.channels[0].taken);
        QCOMPARE(channels.log.last(), QString("give 0"));
    }

    void allCallPlayAndStopButtons() {
        FakeBroadcastChannels channels(2);
        // Channel 0 keeps the fake's default PlayOn state, so the two channels start in different
        // states.
        channels.channels[1].state = PlayStopped;
        auto window = AllCall(channels);
        QCOMPARE(window->tPlay->text(), QString(">"));
        QCOMPARE(window->tStop->text(), QString("■"));
        QCOMPARE(window->tStop->toolTip(), QString("停止"));
        window->Checks()->Box(0)->click();
        window->Checks()->Box(1)->click();

        // Each checked channel toggles by itself: PlayOn becomes PlayPaused and PlayStopped
        // becomes PlayOn.
        window->tPlay->click();  // pauses the first, starts the second
        QCOMPARE(channels.channels[0].state, PlayPaused);
        QCOMPARE(channels.channels[1].state, PlayOn);
        QCOMPARE(window->tPlay->text(), QString("||"));
        QCOMPARE(window->tPlay->toolTip(), QString("暂停播放"));

        // Stop stops every checked channel, and the play button then shows ">" with the resume
        // tooltip.
        window->tStop->click();
        QCOMPARE(channels.channels[0].state, PlayStopped);
        QCOMPARE(channels.channels[1].state, PlayStopped);
        QCOMPARE(window->tStop->text(), QString("■"));
        QCOMPARE(window->tPlay->text(), QString(">"));
        QCOMPARE(window->tPlay->toolTip(), QString("恢复播放"));

        // A stop with every checked channel already stopped sends no command.
        channels.log.clear();  // all stopped already: nothing to do
        window->tStop->click();
        QVERIFY(channels.log.isEmpty());
        QCOMPARE(window->tStop->text(), QString("■"));

        // Play after a stop starts the stopped channels again, so the button shows "||".
        window->tPlay->click();
        QCOMPARE(window->tPlay->text(), QString("||"));
    }

    // What an operator meets: the file is chosen and the call already sounds, so the play button
    // must offer the pause, not the play; at every step it shows what the checked channels do.
    void allCallButtonsShowTheCheckedChannelsThroughATakeOver() {
        FakeBroadcastChannels channels(3);
        // Channels 0 and 1 keep PlayOn while channel 2 starts paused, so the caption depends on
        // which boxes are checked.
        channels.channels[2].state = PlayPaused;
        auto window = AllCall(channels);
        struct Step {
            const char* what;
            std::function<void()> act;
            QString caption;
        };
        const std::vector<Step> steps = {
            {"nothing checked", [] {}, ">"},
            {"the paused channel checked", [&] { window->Checks()->Box(2)->click(); }, ">"},
            {"a playing channel checked", [&] { window->Checks()->Box(0)->click(); }, "||"},
            {"the file chosen: the call sounds", [&] {
                 chosen = "/music/call.mp3";
                 window->tOpen->click();
             }, "||"},
            // Each channel toggles by itself: one of them sounds either way, and the button says so.
            {"toggled by the button", [&] { window->tPlay->click(); }, "||"},
            {"toggled back", [&] { window->tPlay->click(); }, "||"},
            {"paused from elsewhere", [&] {
                 // The states are changed on the fake without going through the window, so
                 // ShowButtons is called to refresh the caption.
                 for (auto& c : channels.channels) c.state = PlayPaused;
                 window->ShowButtons();
             }, ">"},
            {"played by the button", [&] { window->tPlay->click(); }, "||"},
            {"paused by the button", [&] { window->tPlay->click(); }, ">"},
            {"played from elsewhere, seen by the timer", [&] {
                 // No call reaches the window here; the caption can only change through the
                 // window's own timer, which is why each step waits for it.
                 channels.channels[0].state = PlayOn;
             }, "||"},
            {"the playing channel given back", [&] { window->Checks()->Box(0)->click(); }, ">"},
            {"stopped", [&] {
                 // Box 1 was never checked, so this click takes it; the stop then stops channels 1
                 // and 2, the ones still checked.
                 window->Checks()->Box(1)->click();
                 window->tStop->click();
             }, ">"},
        };
        for (const Step& step : steps) {
            step.act();
            // The caption is polled for up to 5 s, which gives the window's timer time to run at
            // least once.
            QTRY_COMPARE_WITH_TIMEOUT(window->tPlay->text(), step.caption, 5000);
            // ">" always pairs with the resume tooltip and "||" with the pause tooltip.
            QCOMPARE(window->tPlay->toolTip(), step.caption == ">" ? QString("恢复播放") : QString("暂停播放"));
            QVERIFY2(window->tStop->text() == "■", step.what);
        }
    }

    void closingTheAllCallGivesBackEveryCheckedChannel() {
        FakeBroadcastChannels channels(3);
        auto window = AllCall(channels);
        window->Checks()->Box(0)->click();
        window->Checks()->Box(2)->click();
        // The take-over lines are cleared so that only the give-backs from closing are compared.
        channels.log.clear();
        window->btnExit->click();
        QVERIFY(!window->isVisible());
        // The checked channels are given back in index order, and the unchecked channel 1 gets no
        // command.
        QCOMPARE(channels.log, QStringList({"give 0", "give 2"}));
        // Destroying the window after it has closed sends no further command, so the log keeps its
        // two lines.
        window.reset();  // nothing is given back twice
        QCOMPARE(channels.log.size(), 2);
    }

    void alarmTakesEveryChannelAtShowWithTheProgramFoldersRecording() {
        FakeBroadcastChannels channels(3);
        // The alarm file is the program folder with "alarm.wav" appended; building the window
        // neither takes a channel nor starts the timer.
        TFormAlarm window(channels, "/station/");
        QCOMPARE(window.AlarmFile(), QString("/station/alarm.wav"));
        QVERIFY(channels.log.isEmpty());
        QVERIFY(!window.Timer1->isActive());
        window.show();
        QCOMPARE(window.windowTitle(), QString("告警"));
        // Showing the window takes every channel with the alarm file in a loop and checks each
        // box.
        QCOMPARE(channels.log, QStringList({"take 0 /station/alarm.wav loop", "take 1 /station/alarm.wav loop",
                                             "take 2 /station/alarm.wav loop"}));
        for (int i = 0; i < 3; ++i) QVERIFY(window.Checks()->Box(i)->isChecked());
        QVERIFY(window.Timer1->isActive());
        // The timer runs once a second, and only while the window is shown.
        QCOMPARE(window.Timer1->interval(), 1000);
    }

    void alarmTimerKeepsOnlyCheckedChannelsLooping() {
        FakeBroadcastChannels channels(2);
        TFormAlarm window(channels, "/station/");
        window.show();
        window.Checks()->Box(1)->click();  // unchecked: back to its timetable
        QCOMPARE(channels.log.last(), QString("give 1"));
        // Clearing the flag directly on the fake makes the next timer tick restore it.
        channels.channels[0].loop = false;  // the recording was opened again, which ends a loop
        channels.log.clear();
        // The timer slot is called directly instead of waiting a second for the timer.
        window.Timer1Timer();
        // Only the still-checked channel 0 gets its loop turned back on; the given-back channel 1
        // gets no command.
        QCOMPARE(channels.log, QStringList({"loop 0 on"}));
        QVERIFY(channels.channels[0].loop);
        QVERIFY(!channels.channels[1].taken);
    }

    void alarmPauseAndResume() {
        FakeBroadcastChannels channels(2);
        TFormAlarm window(channels, "/station/");
        window.show();
        // The alarm sounds from the start: the button offers the pause.
        QCOMPARE(window.tPlay->text(), QString("||"));
        QCOMPARE(window.tPlay->toolTip(), QString("暂停播放"));
        window.tPlay->click();
        QCOMPARE(window.tPlay->text(), QString(">"));
        QCOMPARE(window.tPlay->toolTip(), QString("恢复播放"));
        // Unlike the all-call, the alarm's pause sets every channel to PlayPaused, not each one
        // toggled by itself.
        QCOMPARE(channels.channels[0].state, PlayPaused);
        QCOMPARE(channels.channels[1].state, PlayPaused);
        window.tPlay->click();
        QCOMPARE(window.tPlay->text(), QString("||"));
        QCOMPARE(channels.channels[1].state, PlayOn);
        // Every channel given back: nothing of the alarm plays.
        window.Checks()->Box(0)->click();
        window.Checks()->Box(1)->click();
        // With every box unchecked no channel sounds the alarm, so the caption falls back to ">".
        QCOMPARE(window.tPlay->text(), QString(">"));
    }

    void alarmOnStoppedChannelsStillShowsItSounds() {
        // Every channel starts stopped, yet the take-over at show makes the alarm sound on each of
        // them.
        FakeBroadcastChannels channels(2, PlayStopped);
        TFormAlarm window(channels, "/station/");
        window.show();
        QCOMPARE(window.tPlay->text(), QString("||"));
    }

    void closingTheAlarmGivesBackAndStopsTheTimer() {
        FakeBroadcastChannels channels(2);
        TFormAlarm window(channels, "/station/");
        window.show();
        // The pause before closing shows that the pause outlives the window.
        window.tPlay->click();
        channels.log.clear();
        // Closing stops the timer and gives back every channel in index order.
        window.close();
        QVERIFY(!window.Timer1->isActive());
        QCOMPARE(channels.log, QStringList({"give 0", "give 1"}));
        // Paused by the alarm, paused after it.
        QCOMPARE(channels.channels[0].state, PlayPaused);
    }
};

// QTEST_MAIN supplies main(); the moc include is needed because this class with Q_OBJECT is
// declared in a .cpp file.
QTEST_MAIN(BroadcastWindowsTest)
#include "BroadcastWindowsTest.moc"

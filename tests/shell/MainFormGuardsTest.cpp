// The main window's guarded commands offscreen: the password question before the dialogs, what
// confirming and cancelling leave running, the lock, and the scheduled power-off at the clock tick.
#include "shell/ChannelPanel.h"
#include "shell/MainForm.h"
#include "shell/PlayerConfig.h"
#include "shell/PlayerSetting.h"
#include "OffscreenStation.h"
#include "PlayerTestSupport.h"
#include "shell/Unit5.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessora;
using tessora::test::FakeChannel;

namespace {

// Records each request, and whether the settings file was there by then.
class FakePowerOff : public PowerOff {
public:
    // Keeps the path of the settings file that the first request checks for.
    explicit FakePowerOff(QString settingsFile) : settingsFile_(std::move(settingsFile)) {}
    int requests = 0;
    bool settingsWrittenFirst = false;
    // Only the first call looks at the disk. The post-increment compares the old count, so
    // `requests` is 1 after that call and every later call only counts.
    void Request() override {
        if (requests++ == 0) settingsWrittenFirst = QFileInfo::exists(settingsFile_);
    }

private:
    QString settingsFile_;
};

// Runs `act` on the modal window once it is up, unless `context` has gone by then.
void WhenModal(QObject* context, std::function<void(QWidget*)> act) {
    // Polls every 20 ms and reschedules itself until a modal widget exists, then runs `act` once
    // on it. The timer is tied to `context`, so a pending retry is dropped once `context` is
    // destroyed. Tests call this before the blocking command, so `act` runs inside that command's
    // modal loop.
    QTimer::singleShot(20, context, [context, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) act(modal);
        else WhenModal(context, act);
    });
}

// Clicks the centre of the row's rectangle in the viewport, so the selection changes through the
// list's own mouse handling, as an operator's click would change it.
void ClickRow(QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

}  // namespace

// Each test builds a station and a main window in a fresh temporary folder. The fakes record what
// the window asks and says, so a test can check both what it did and what it showed.
class MainFormGuardsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    // The guards compare what is typed against this store's password, so "secret" is granted until
    // a test changes it.
    tessora::test::MemoryPasswords passwords{"secret"};
    std::unique_ptr<TStation> station;
    std::unique_ptr<TfrmMain> window;
    // Filled by FakeChannelStation with each sound channel it opens, so its size counts channels
    // opened since the start, not the channels alive now.
    std::vector<FakeChannel*> channels;
    QList<QString> typed;  // what the operator types at each password question, in turn
    // Every text passed to any of the four message services, in the order they came.
    QStringList told;
    // Points into the fake that the window owns through its services, so it is valid only while
    // `window` lives.
    FakePowerOff* powerOff = nullptr;

    // Ends with a slash so file names can be appended directly.
    QString Folder() const { return folder->path() + "/"; }

    // A QVERIFY failure here records the failure but only returns from Start, so callers go on
    // with whatever window exists.
    void Start(int channelCount) {
        tessora::test::WriteFakeChannels(Folder(), channelCount);
        station = tessora::test::FakeChannelStation(Folder(), passwords, channels);
        MainWindowServices services;
        // Each question consumes one queued answer. Once the queue is empty every question is
        // refused. With typed = {"secret", "wrong"}, the first question is granted and the second
        // refused.
        services.askPassword = [this](QWidget*, const QString& password) {
            return !typed.isEmpty() && typed.takeFirst() == password;
        };
        services.showMessageWithoutWaiting = [this](QWidget*, const QString& text) { told << text; };
        services.warnAndWait = [this](QWidget*, const QString& text) { told << text; };
        services.chooseFile = [](QWidget*, const QString&, const QString&) { return QString(); };
        services.chooseFolder = [](QWidget*, const QString&) { return QString(); };
        services.informAndWait = [this](QWidget*, const QString& text) { told << text; };
        services.tellAndWait = [this](QWidget*, const QString& text) { told << text; };
        services.outputNames = [] { return QStringList{"默认输出", "Virtual output 1"}; };
        services.screenGrab = MakeQtScreenGrab;
        // The fake checks for Tessora.ini in this test's folder, the file the tests treat as the
        // settings written at exit.
        auto fake = std::make_unique<FakePowerOff>(Folder() + "Tessora.ini");
        powerOff = fake.get();
        services.powerOff = std::move(fake);
        // `services` is moved into the window here, so the powerOff pointer taken above is the
        // only handle the test keeps.
        window = std::make_unique<TfrmMain>(*station, std::move(services));
        window->resize(1024, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Looks only in the first menu of the bar, the one holding the guarded entries. Returns
    // nullptr when no entry has that exact text.
    QAction* FileEntry(const QString& text) const {
        for (QAction* action : window->menuBar()->actions()[0]->menu()->actions())
            if (action->text() == text) return action;
        return nullptr;
    }

    // Reads tessora.cfg from disk on each call and keeps only the configs of the channels that
    // loaded, so it shows what was last written, not the station's state.
    std::vector<ChannelConfig> ChannelFile() { return [this] {
        std::vector<ChannelConfig> configs;
        for (const LoadedChannel& c : TChannelFile().LoadChannels(Folder() + "tessora.cfg").Channels) configs.push_back(c.Config);
        return configs;
    }(); }

private slots:
    // A new temporary folder for each test keeps one test's files out of the next.
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        channels.clear();
        typed.clear();
        told.clear();
    }
    // The window goes first because it was built on the station.
    void cleanup() {
        window.reset();
        station.reset();
    }

    void theGuardedEntriesAreEnabled() {
        // With no channels at all, the guarded entries are still enabled.
        Start(0);
        for (const char* entry : {"通道配置", "系统设置", "屏幕锁定"}) {
            QVERIFY2(FileEntry(entry), entry);
            QVERIFY2(FileEntry(entry)->isEnabled(), entry);
        }
    }

    void aWrongPasswordOpensNothing() {
        Start(1);
        bool opened = false;
        // Sets `opened` if any modal window appears while the two commands run or during the 100
        // ms wait, and closes it.
        WhenModal(window.get(), [&](QWidget* modal) {
            opened = true;
            modal->close();
        });
        // Both commands are refused, so nothing may open, nothing may be said and the channel
        // keeps running.
        typed = {"wrong", "", "wrong"};
        window->ChannelConfigCommand();
        window->SystemSettingsCommand();
        QTest::qWait(100);
        QVERIFY(!opened);
        QVERIFY(told.isEmpty());
        QVERIFY(!window->FormPlayerConfig->isVisible());
        QVERIFY(!window->FormPlayerSetting->isVisible());
        QVERIFY(station->Player(0)->IsRunning());
    }

    void settingsTakeEffectAtOnce() {
        Start(1);
        typed = {"secret"};
        // Clicking this button ends the dialog with its fields applied, as the checks after
        // SystemSettingsCommand show, and the command returns only after that.
        WhenModal(window.get(), [this](QWidget* modal) {
            QCOMPARE(modal, window->FormPlayerSetting);
            window->FormPlayerSetting->EditSystemName->setText("一中广播站");
            window->FormPlayerSetting->chkShowSystemName->setChecked(true);
            window->FormPlayerSetting->EditPass->setText("new");
            window->FormPlayerSetting->SkinButton3->click();
        });
        window->SystemSettingsCommand();
        QCOMPARE(window->windowTitle(), QString("一中广播站"));
        QCOMPARE(station->Settings().SystemName, QString("一中广播站"));
        QCOMPARE(station->Settings().Password, QString("new"));
        // The next guard asks for the new password.
        typed = {"secret"};
        window->SystemSettingsCommand();
        QVERIFY(!window->FormPlayerSetting->isVisible());
    }

    void cancelLeavesEveryChannelPlayingAsItWas() {
        Start(2);
        // Pointers taken before the dialog, to show that cancelling neither rebuilds nor replaces
        // a player.
        const std::vector<const TListPlayer*> before = {station->Player(0), station->Player(1)};
        const TChannelPanel* firstPanel = window->PanelOf(0);
        typed = {"secret"};
        WhenModal(window.get(), [this](QWidget*) {
            auto* dialog = window->FormPlayerConfig;
            ClickRow(dialog->lstPlayer, 0);
            dialog->txtPlayerTitle->setText("一楼");
            ClickRow(dialog->lstPlayer, 1);  // stores the new name into the running channel
            dialog->btnDelete->click();      // dropped with the cancel
            dialog->btnCancel->click();
        });
        window->ChannelConfigCommand();
        QCOMPARE(station->ChannelCount(), 2);
        QCOMPARE(station->Player(0), before[0]);
        QCOMPARE(station->Player(1), before[1]);
        QCOMPARE(window->PanelOf(0), firstPanel);
        QCOMPARE(channels.size(), size_t(2));  // no second sound channel for any channel
        QCOMPARE(station->Player(0)->Title, QString("一楼"));
        QVERIFY(station->Player(0)->IsRunning() && station->Player(1)->IsRunning());
        // The stored name reaches the file at the exit.
        QVERIFY(window->SaveOnExit());
        QCOMPARE(ChannelFile().at(0).Title, QString("一楼"));
        QCOMPARE(ChannelFile().size(), size_t(2));
    }

    // The confirmed change needs the program to exit. Here the exit's question is refused, so the
    // window stays and the new channels are started in place.
    void aConfirmedChangeWhoseExitIsRefusedRestartsTheNewChannels() {
        Start(2);
        typed = {"secret", "wrong"};  // the dialog's question, then the exit's
        WhenModal(window.get(), [this](QWidget*) {
            auto* dialog = window->FormPlayerConfig;
            ClickRow(dialog->lstPlayer, 1);
            dialog->btnDelete->click();
            dialog->txtPlayerTitle->setText("操场");
            dialog->btnAdd->click();
            dialog->btnConfirm->click();
        });
        window->ChannelConfigCommand();
        // The operator is told exactly once, with the restart message.
        QCOMPARE(told, QStringList{kRestartMessage});
        QVERIFY(window->isVisible());
        const std::vector<ChannelConfig> written = ChannelFile();
        QCOMPARE(written.size(), size_t(2));
        QCOMPARE(written[0].Title, QString("通道1"));
        QCOMPARE(written[1].Title, QString("操场"));
        QCOMPARE(station->ChannelCount(), 2);
        QCOMPARE(channels.size(), size_t(4));  // two at the start, one each for the restarted
        for (int i = 0; i < 2; ++i) {
            QVERIFY(window->PanelOf(i));
            QVERIFY(station->Player(i)->IsRunning());
        }
        // Only the new panels remain; the old ones are not left alongside them.
        QCOMPARE(window->findChildren<TChannelPanel*>().size(), qsizetype(2));
    }

    void aConfirmedChangeEndsTheProgramWhenTheExitIsGranted() {
        Start(1);
        // Both questions are granted, so confirming ends the program. With its only channel
        // deleted, the file is written empty rather than left out.
        typed = {"secret", "secret"};
        WhenModal(window.get(), [this](QWidget*) {
            auto* dialog = window->FormPlayerConfig;
            ClickRow(dialog->lstPlayer, 0);
            dialog->btnDelete->click();
            dialog->btnConfirm->click();
        });
        window->ChannelConfigCommand();
        QVERIFY(!window->isVisible());
        QVERIFY(ChannelFile().empty());
        QCOMPARE(QFileInfo(Folder() + "tessora.cfg").size(), 0);
    }

    void theLockLetsTheChannelsRun() {
        Start(1);
        bool locked = false;
        // Checks from inside the lock's modal loop that the lock is the modal window, holds the
        // grab and leaves the channel running, then types the password that closes it.
        WhenModal(window.get(), [&](QWidget* modal) {
            locked = modal == window->Form5 && window->Form5->Grabbed();
            QVERIFY(station->Player(0)->IsRunning());
            QTest::keyClicks(window->Form5->Edit1, "secret");
            QTest::keyClick(window->Form5->Edit1, Qt::Key_Return);
        });
        window->LockCommand();
        QVERIFY(locked);
        QVERIFY(!window->Form5->isVisible());
    }

    void theScheduledPowerOffWritesEverythingFirst() {
        Start(1);
        QVERIFY(!QFileInfo::exists(Folder() + "Tessora.ini"));
        SystemSettings settings = station->Settings();
        settings.AutoShutDown = true;
        // Sets the power-off time to the current time of day, so the next clock tick finds it due.
        settings.AutoShutDownTime = LocalMoment::Now().timeOfDay;
        // Changes channel 0 after the start, so the file on disk shows whether the channels were
        // written before the power-off.
        station->SetChannelFields(0, "changed since the start", 0, QString());
        station->ApplySettings(settings);
        QTRY_VERIFY_WITH_TIMEOUT(powerOff->requests >= 2, 3500);  // once a second while due
        // The first request already found Tessora.ini, so the settings were written before
        // power-off was asked for.
        QVERIFY(powerOff->settingsWrittenFirst);
        QCOMPARE(ChannelFile().at(0).Title, QString("changed since the start"));
    }
};

QTEST_MAIN(MainFormGuardsTest)
#include "MainFormGuardsTest.moc"

// The main window offscreen: panels, buttons, the clock, the progress bar and the guarded exit.
#include "broadcast/Alarm.h"
#include "shell/ChannelPanel.h"
#include "shell/ClockText.h"
#include "shell/ElideMiddle.h"
#include "settings/IniFile.h"
#include "widgets/LEDGauge.h"
#include "widgets/LEDLabel.h"
#include "editors/ListEditor.h"
#include "shell/MainForm.h"
#include "broadcast/MultiAreaPlay.h"
#include "shell/PlayerConfig.h"
#include "OffscreenStation.h"
#include "PlayerTestSupport.h"
#include "shell/Unit5.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QSlider>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>

using namespace tessora;
using tessora::test::FakeChannel;

using tessora::test::MemoryPasswords;
using tessora::test::NoPowerOff;

// Each test builds a station and main window offscreen in a fresh temporary folder. The fake
// services answer from fields the test sets beforehand and record what the window says.
class MainFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    // The exit guard is granted only when `typedPassword` equals "secret".
    MemoryPasswords passwords{"secret"};
    std::unique_ptr<TStation> station;
    std::unique_ptr<TfrmMain> window;
    std::vector<FakeChannel*> channels;
    // init clears it, so an exit is refused unless a test sets it to "secret".
    QString typedPassword;
    QString chosenFile;  // what the next file dialog answers
    // Gets both the window's messages that do not wait and the list editor's warnings, which Start
    // routes to the same service.
    QStringList messages;
    // Only the warnings that wait, which the exit path uses for its reasons.
    QStringList toldBeforeClosing;
    // Stays -1 until channel 1 reports a change after the hook is connected.
    int givenBackMode = -1;

    QString Folder() const { return folder->path() + "/"; }

    // Channel i gets volume -100 × i, so channel 12 has -1200, which the panel shows as 8800 on
    // its volume bar.
    void WriteChannels(int count) {
        tessora::test::WriteFakeChannels(Folder(), count, [](ChannelConfig& c, int i) { c.Volume = -100 * i; });
    }

    const TListPlayer* Player(int index) const { return station->Player(index); }

    // An item current all day long.
    static PlayItem AllDay(const QString& title, const QString& source) {
        PlayItem item;
        item.Title = title;
        item.Source = source;
        item.StartTime = 0;
        item.EndTime = 0.99999;
        return item;
    }

    // Writes skins/<name>/skin.ini with CRLF lines, naming look.qss as the style sheet and setting
    // the palette's Window colour. The sheet colours labels in that same colour, so a test can
    // find the skin in both the palette and the style sheet.
    void MakeSkin(const QString& name, const QString& windowColour) {
        QDir().mkpath(Folder() + "skins/" + name);
        QFile ini(Folder() + "skins/" + name + "/skin.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[skin]\r\nStyleSheet=look.qss\r\n[palette]\r\nWindow=" + windowColour.toUtf8() + "\r\n");
        QFile sheet(Folder() + "skins/" + name + "/look.qss");
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        sheet.write("QLabel { color: " + windowColour.toUtf8() + "; }");
    }
    // Entry texts in the order the skins menu holds them.
    QStringList SkinEntries() const {
        QStringList names;
        for (QAction* a : window->SkinsMenu()->actions()) names << a->text();
        return names;
    }
    QAction* SkinEntry(const QString& name) const {
        for (QAction* a : window->SkinsMenu()->actions())
            if (a->text() == name) return a;
        return nullptr;
    }
    // Empty when no entry is checked.
    QString CheckedSkinEntry() const {
        for (QAction* a : window->SkinsMenu()->actions())
            if (a->isChecked()) return a->text();
        return {};
    }
    // Matches the menu title first, then the entry text. Returns nullptr if either is missing.
    QAction* MenuEntry(const QString& menuName, const QString& name) const {
        for (QAction* menu : window->menuBar()->actions())
            if (menu->text() == menuName)
                for (QAction* a : menu->menu()->actions())
                    if (a->text() == name) return a;
        return nullptr;
    }
    QAction* ViewEntry(const QString& name) const { return MenuEntry("视图", name); }
    QAction* PlayEntry(const QString& name) const { return MenuEntry("播放", name); }

    // Keeps the folder, so the new station reads the files the last exit wrote. The window is
    // destroyed before the station it was built on.
    void Restart() {
        window.reset();
        station.reset();
        Start();
    }

    void Start(QSize size = QSize(1280, 800)) {
        station = tessora::test::FakeChannelStation(Folder(), passwords, channels);
        MainWindowServices services;
        services.askPassword = [this](QWidget*, const QString& password) { return typedPassword == password; };
        services.showMessageWithoutWaiting = [this](QWidget*, const QString& text) { messages << text; };
        services.warnAndWait = [this](QWidget*, const QString& text) { toldBeforeClosing << text; };
        services.chooseFile = [this](QWidget*, const QString&, const QString&) { return chosenFile; };
        services.screenGrab = MakeQtScreenGrab;
        services.powerOff = std::make_unique<NoPowerOff>();
        // The list editor's warnings land in `messages`, and both of its file dialogs answer
        // `chosenFile`.
        services.editorDialogs.warnAndWait = services.showMessageWithoutWaiting;
        services.editorDialogs.chooseOpenFile = [this](QWidget*, const QString&, const QString&, const QString&) { return chosenFile; };
        services.editorDialogs.chooseSaveFile = services.editorDialogs.chooseOpenFile;
        window = std::make_unique<TfrmMain>(*station, std::move(services));
        window->resize(size);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private slots:
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        channels.clear();
        messages.clear();
        toldBeforeClosing.clear();
        typedPassword.clear();
    }
    void cleanup() {
        window.reset();
        station.reset();
    }

    // The clock uses 12-hour time with am/pm and zero padding: 00:05 shows as 12:05:00 am, 12:05
    // as 12:05:00 pm and 23:59:59 as 11:59:59 pm.
    void clockText_data() {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("text");
        QTest::newRow("just after midnight") << QDateTime(QDate(2024, 1, 5), QTime(0, 5, 0)) << "2024/01/05 12:05:00 am";
        QTest::newRow("just after noon") << QDateTime(QDate(2024, 1, 5), QTime(12, 5, 0)) << "2024/01/05 12:05:00 pm";
        QTest::newRow("morning") << QDateTime(QDate(2024, 1, 5), QTime(9, 3, 7)) << "2024/01/05 09:03:07 am";
        QTest::newRow("evening") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << "2026/12/31 11:59:59 pm";
    }
    void clockText() {
        QFETCH(QDateTime, when);
        QFETCH(QString, text);
        QCOMPARE(ClockText(when), text);
    }

    // The panels step 200 px across from x = 20 and 180 px down from y = 40. The first two rows
    // hold four panels each and the third holds five. Every channel starts playing, so each play
    // button shows "||".
    void thirteenPanelsStandInThreeRows() {
        WriteChannels(13);
        Start();
        QCOMPARE(station->ChannelCount(), 13);
        const QList<QPoint> expected = {{20, 40},   {220, 40},  {420, 40},  {620, 40},  {20, 220},
                                        {220, 220}, {420, 220}, {620, 220}, {20, 400},  {220, 400},
                                        {420, 400}, {620, 400}, {820, 400}};
        for (int i = 0; i < 13; ++i) {
            TChannelPanel* panel = window->PanelOf(i);
            QVERIFY(panel);
            QCOMPARE(panel->pos(), expected[i]);
            QCOMPARE(panel->size(), QSize(185, 150));
            QCOMPARE(panel->tVolume->value(), 10000 - 100 * i);
            QCOMPARE(panel->tPlay->text(), QString("||"));
        }
        QCOMPARE(window->PanelOf(0)->LeftG->geometry(), QRect(9, 56, 167, 13));
        QCOMPARE(window->PanelOf(0)->tMenuBtn->geometry(), QRect(64, 112, 33, 25));
    }

    void noChannelFileShowsNoPanelAndTheClockRuns() {
        Start();
        QCOMPARE(station->ChannelCount(), 0);
        QCOMPARE(messages.size(), 1);
        // A new station: no channels yet, and where to add them, in the operator's language.
        QCOMPARE(messages[0], QString("还没有设置通道。请在菜单 文件 → 通道配置 中添加通道。"));
        QCOMPARE(kApplicationTitle, QString("多通道智能广播系统"));  // the message boxes' title
        // The caption reads "..." until the clock's first tick, so the wait allows some 3 s for
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(window->ClockCaption() != "...", 3000);
        QCOMPARE(window->windowTitle(), QString("Tessora多通道智能广播系统"));
    }

    void aChannelFileThatCannotBeReadIsReportedWithItsReason() {
        // Reading must fail with the operating system's reason, and the message must name the
        // file.
        QDir(Folder()).mkpath("tessora.cfg");  // a folder in its place
        Start();
        QCOMPARE(station->ChannelCount(), 0);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith("无法读取通道配置："), qPrintable(messages[0]));
        QVERIFY2(messages[0].contains("tessora.cfg"), qPrintable(messages[0]));
    }

    // Play toggles between on and paused, and from stopped it starts. Stop always gives stopped,
    // even twice in a row. The play caption is "||" only while playing and ">" otherwise.
    void buttonsFollowTheStateTable() {
        WriteChannels(1);
        Start();
        const TListPlayer* p = Player(0);
        TChannelPanel* panel = window->PanelOf(0);
        struct Step { const char* button; uint8_t state; const char* playCaption; };
        const Step steps[] = {
            {"play", PlayPaused, ">"}, {"play", PlayOn, "||"},   {"stop", PlayStopped, ">"},
            {"stop", PlayStopped, ">"}, {"play", PlayOn, "||"},  {"play", PlayPaused, ">"},
            {"stop", PlayStopped, ">"}, {"play", PlayOn, "||"},
        };
        for (const Step& s : steps) {
            QTest::mouseClick(QString(s.button) == "play" ? panel->tPlay : panel->tStop, Qt::LeftButton);
            QCOMPARE(p->PlayState, s.state);
            QCOMPARE(panel->tPlay->text(), QString(s.playCaption));
        }
        QCOMPARE(panel->tStop->text(), QString("■"));
    }

    void fileChoicesSetModeAndLists() {
        WriteChannels(1);
        // A one-item list saved to disk; SaveToFile returns the path that the checks below compare
        // against.
        TPlayList list;
        PlayItem item;
        item.Title = "早操";
        list.Items.push_back(item);
        const QString lst = list.SaveToFile(Folder() + "day.lst");
        Start();
        const TListPlayer* p = Player(0);

        // A file that is not a list: choosing it puts the channel in manual mode with this file.
        chosenFile = Folder() + "song.mp3";
        window->ChooseSingleFile(0);
        QCOMPARE(p->PlayMode, uint8_t(ManualMode));
        QCOMPARE(p->ManualFile, chosenFile);

        chosenFile = lst;
        window->ChooseListFile(0, false);  // "日列表" returns the channel to its timetable
        QCOMPARE(p->PlayMode, uint8_t(ListMode));
        QTRY_COMPARE_WITH_TIMEOUT(p->DayListFile, lst, 10000);  // the list is read off the GUI thread
        QCOMPARE(p->DayList.Items.size(), size_t(1));
        QCOMPARE(window->PanelOf(0)->tListFile->text(), lst);

        window->ChooseSingleFile(0);
        QCOMPARE(p->PlayMode, uint8_t(ManualMode));
        chosenFile = lst;
        window->OpenClick(0);  // the keyboard's open applies the list but keeps the mode
        QCOMPARE(p->PlayMode, uint8_t(ManualMode));

        chosenFile = Folder() + "notes.txt";
        window->ChooseListFile(0, true);  // another extension: only the label and the mode change
        QCOMPARE(p->PlayMode, uint8_t(ListMode));
        QCOMPARE(p->DayListFile, lst);
        QCOMPARE(window->PanelOf(0)->tListFile->text(), chosenFile);

        chosenFile = Folder() + "song.mp3";
        window->ChooseSingleFile(0);
        chosenFile.clear();  // a cancelled dialog changes nothing
        window->ChooseListFile(0, false);
        QCOMPARE(p->PlayMode, uint8_t(ManualMode));
    }

    void theListEditorWorksOnFilesAndNamesTheChannelsThatUseOne() {
        WriteChannels(2);
        TPlayList list;
        list.Items.resize(2);
        const QString lst = list.SaveToFile(Folder() + "day.lst");
        Start();
        chosenFile = lst;
        window->ChooseListFile(0, false);
        QAction* entry = nullptr;
        for (QAction* a : window->findChildren<QAction*>())
            if (a->text() == "节目编排") entry = a;
        QVERIFY(entry && entry->isEnabled());

        bool checked = false;
        // A 0 ms timer fires only once the editor's modal loop is running inside trigger(), so
        // `checked` is set before trigger() returns.
        QTimer::singleShot(0, window.get(), [&] {
            TFormList* editor = window->FormList();
            QVERIFY(editor->isVisible() && editor->isModal());
            editor->Open();
            QTRY_VERIFY(!editor->Busy());
            QCOMPARE(editor->ListView->rowCount(), 2);
            editor->ListView->selectRow(0);
            editor->Delete();
            // The status line names only the channels whose day list is this file: channel 1 chose
            // it above and channel 2 did not.
            editor->Save();
            QTRY_VERIFY(!editor->Busy());
            QVERIFY2(editor->StatusLine->text().contains("音源 通道1 使用此文件"), qPrintable(editor->StatusLine->text()));
            QVERIFY(!editor->StatusLine->text().contains("通道2"));
            checked = true;
            editor->close();
        });
        entry->trigger();
        QVERIFY(checked);
        QCOMPARE(QFileInfo(lst).size(), qint64(600));
        // The channel keeps the copy it loaded until its list is chosen again.
        QCOMPARE(Player(0)->DayList.Items.size(), size_t(2));
    }

    // The bar runs 0..10000 for volumes -10000..0, so 2500 gives -7500 to both the player and its
    // sound channel.
    void volumeBarSetsThePlayerAndItsChannel() {
        WriteChannels(1);
        Start();
        window->PanelOf(0)->tVolume->setValue(2500);
        QCOMPARE(Player(0)->Volume, -7500);
        QCOMPARE(channels.at(0)->Volume(), -7500);
    }

    void progressBarMovedByThePlayerNeverSeeks() {
        WriteChannels(1);
        Start();
        channels.at(0)->Open("/a.wav");
        channels.at(0)->Play();
        TChannelPanel* panel = window->PanelOf(0);
        // Progress set by the player: neither these calls nor the setValue below may seek.
        panel->SetProgressRange(0, 60000);
        panel->SetProgressValue(30000);
        panel->tProgress->setValue(31000);  // a move that is not the operator's drag
        QCOMPARE(channels.at(0)->Position(), 0u);
        QVERIFY(!panel->ProgressDragging());

        // A click on the groove, well right of the handle, seeks there and counts as holding the bar.
        const QPoint groove(panel->tProgress->width() * 9 / 10, panel->tProgress->height() / 2);
        QTest::mousePress(panel->tProgress, Qt::LeftButton, {}, groove);
        QVERIFY(panel->ProgressDragging());
        const uint32_t sought = channels.at(0)->Position();
        // The click is at 90% of the bar's width. With a range of 0..60000 that is about 54000,
        // and the bounds leave room for the style's margins.
        QVERIFY2(sought > 45000 && sought <= 60000, qPrintable(QString::number(sought)));
        QCOMPARE(uint32_t(panel->tProgress->value()), sought);
        QCOMPARE(channels.at(0)->GetState(), PlayerChannel::Playing);
        panel->SetProgressValue(1000);  // the player's update while held is not written
        QTest::mouseRelease(panel->tProgress, Qt::LeftButton, {}, groove);
        QVERIFY(!panel->ProgressDragging());
        QCOMPARE(channels.at(0)->Position(), sought);
    }

    void wrongPasswordKeepsTheWindowOpenAndEveryChannelPlaying() {
        WriteChannels(2);
        Start();
        typedPassword = "guess";
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        for (int i = 0; i < station->ChannelCount(); ++i) QVERIFY(Player(i)->IsRunning());
        // A refused exit writes nothing, not even the settings.
        QVERIFY(!QFile::exists(Folder() + "Tessora.ini"));
    }

    void confirmedExitWritesSettingsAndChannels() {
        WriteChannels(2);
        Start();
        // The file is removed after the start, so the one read back after closing must have been
        // written at exit.
        QFile::remove(Folder() + "tessora.cfg");
        typedPassword = "secret";
        QVERIFY(window->close());
        QVERIFY(QFile::exists(Folder() + "Tessora.ini"));
        TChannelFile file;
        const ChannelLoadResult back = file.LoadChannels(Folder() + "tessora.cfg");
        QVERIFY(back.Complete);
        QCOMPARE(back.Channels.size(), size_t(2));
        QCOMPARE(back.Channels[1].Config.Title, QString("通道2"));
    }

    void thePlayingListFollowsAnyControlOfAPanelAndMarksTheCurrentItem() {
        // Channel 1's item is current all day; channel 2 has a list of two items.
        TPlayList allDay, two;
        PlayItem item = AllDay("全天", "/music/all-day.wav");
        allDay.Items = {item};
        item.Title = "早";
        two.Items = {item, item};
        two.Items[1].Title = "晚";
        ChannelConfig a, b;
        a.Title = "甲";
        a.DayListFile = allDay.SaveToFile(Folder() + "a.lst");
        b.Title = "乙";
        b.DayListFile = two.SaveToFile(Folder() + "b.lst");
        TChannelFile().SaveChannels(Folder() + "tessora.cfg", {a, b});
        Start();
        // Before any panel is clicked: the first channel's day, not an empty list.
        QCOMPARE(window->ListChannel(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(window->PlayingListView()->rowCount(), 1, 5000);

        // Pressing any control of a panel, not only its buttons, moves the playing list to that
        // panel's channel and its row count.
        struct Case { QWidget* control; int channel; int rows; };
        const Case cases[] = {
            {window->PanelOf(1)->tVolume, 1, 2}, {window->PanelOf(0)->tCurFile, 0, 1},
            {window->PanelOf(1)->tProgress, 1, 2}, {window->PanelOf(0)->LeftG, 0, 1},
        };
        for (const Case& c : cases) {
            QTest::mousePress(c.control, Qt::LeftButton, {}, QPoint(2, 2));
            QTest::mouseRelease(c.control, Qt::LeftButton, {}, QPoint(2, 2));
            QCOMPARE(window->ListChannel(), c.channel);
            QCOMPARE(window->PlayingListView()->rowCount(), c.rows);
        }
        // Keyboard focus switches the list too, not only the mouse.
        window->PanelOf(1)->tStop->setFocus();
        QCOMPARE(window->ListChannel(), 1);
        window->PanelOf(0)->tStop->setFocus();
        QCOMPARE(window->ListChannel(), 0);
        const auto headings = window->findChildren<QLabel*>();
        QVERIFY(std::any_of(headings.begin(), headings.end(), [](QLabel* l) { return l->text() == "播放列表 - 甲"; }));
        // The player takes its item at its first tick; the list shows it within a clock tick.
        QTRY_VERIFY_WITH_TIMEOUT(window->PlayingListView()->item(0, 0)->text() == "▶ 全天", 5000);
        QVERIFY(window->PlayingListView()->item(0, 0)->font().bold());
    }

    void theSourceColumnKeepsTheFileNameOfALongPath() {
        TPlayList list;
        const PlayItem item = AllDay("长路径", "/srv/广播/学校/二零二六年/秋季学期/每周升旗仪式/国歌与校歌合集/国歌.wav");
        list.Items = {item};
        ChannelConfig a;
        a.Title = "甲";
        a.DayListFile = list.SaveToFile(Folder() + "a.lst");
        TChannelFile().SaveChannels(Folder() + "tessora.cfg", {a});
        Start();
        QTableWidget* view = window->PlayingListView();
        QTRY_COMPARE_WITH_TIMEOUT(view->rowCount(), 1, 5000);
        // Column 3 holds the item's source path.
        const QModelIndex source = view->model()->index(0, 3);
        QCOMPARE(source.data().toString(), item.Source);
        auto* delegate = qobject_cast<TElideMiddle*>(view->itemDelegateForIndex(source));
        QVERIFY(delegate);
        QStyleOptionViewItem base;
        base.initFrom(view);
        const QStyleOptionViewItem option = delegate->OptionFor(base, source);
        QCOMPARE(option.textElideMode, Qt::ElideMiddle);
        QVERIFY(!view->wordWrap());  // a wrapped path is cut at the end of its last line
        // As drawn in the column's width: the beginning and the file name stay.
        const QString shown = option.fontMetrics.elidedText(option.text, option.textElideMode, view->columnWidth(3) - 8);
        QVERIFY2(shown.endsWith("国歌.wav") && shown.startsWith("/srv"), qPrintable(shown));
        // The other columns are cut at their end as before.
        QCOMPARE(view->itemDelegateForIndex(view->model()->index(0, 0)), view->itemDelegate());
    }

    void everyPanelCanBeReachedInASmallWindow() {
        WriteChannels(13);
        // In an 800×500 window the last of 13 panels lies beyond the viewport, so the scroll
        // area's content must be larger and scrolling must reach it.
        Start(QSize(800, 500));
        QScrollArea* area = window->PlayerScrollArea();
        QVERIFY(area->widget()->width() > window->PanelOf(12)->geometry().right());
        QVERIFY(area->widget()->height() > window->PanelOf(12)->geometry().bottom());
        area->ensureWidgetVisible(window->PanelOf(12));
        QVERIFY(area->horizontalScrollBar()->value() > 0);
        const QRect shown = area->viewport()->rect();
        const QRect panel(window->PanelOf(12)->mapTo(area->viewport(), QPoint(0, 0)), window->PanelOf(12)->size());
        QVERIFY(shown.intersects(panel));
    }

    void stopAllStopsEveryChannelAndTheButtonsSaySo() {
        WriteChannels(3);
        Start();
        QAction* stopAll = nullptr;
        for (QAction* a : window->findChildren<QAction*>())
            if (a->text() == "全部停止") stopAll = a;
        QVERIFY(stopAll && stopAll->isEnabled());
        // Every channel stops and every play button goes back to ">".
        stopAll->trigger();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(Player(i)->PlayState, uint8_t(PlayStopped));
            QCOMPARE(window->PanelOf(i)->tPlay->text(), QString(">"));
        }
    }

    void aboutNamesTheProgramAndItsLicence() {
        Start();
        messages.clear();
        for (QAction* a : window->findChildren<QAction*>())
            if (a->text() == "关于...") a->trigger();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].contains("Tessora"));
        QVERIFY(messages[0].contains("General Public License"));
    }

    void aChannelFileThatFailedPartWayIsKeptAtExit() {
        ChannelConfig a, b;
        a.Title = "a";
        b.Title = "b";
        // Channel b points at a periodic list that does not exist, so loading stops partway and
        // one message is shown at the start.
        b.PeriodicListFile = Folder() + "gone.lsm";
        // The bytes are read before the start, to prove later that the exit leaves the file
        // untouched.
        TChannelFile().SaveChannels(Folder() + "tessora.cfg", {a, b, a});
        QFile cfg(Folder() + "tessora.cfg");
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        const QByteArray before = cfg.readAll();
        cfg.close();
        Start();
        QCOMPARE(messages.size(), 1);
        typedPassword = "guess";
        QVERIFY(!window->close());
        // A refused exit gives no reason for keeping the channel file.
        QVERIFY(toldBeforeClosing.isEmpty());
        // The right password closes: the settings are written, the channel file is left as it
        // was, and the operator is told once why.
        typedPassword = "secret";
        QVERIFY(window->close());
        QVERIFY(QFile::exists(Folder() + "Tessora.ini"));
        QCOMPARE(toldBeforeClosing.size(), 1);
        QVERIFY(toldBeforeClosing[0].contains("gone.lsm"));
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        QCOMPARE(cfg.readAll(), before);
    }

    void skinMenuListsTheSkinFoldersAndSwitchesAtOnce() {
        MakeSkin("Corner", "#102030");
        MakeSkin("Slate", "#405060");
        {
            // A rule the start's skin does not have: it must not reach the windows that keep it.
            QFile sheet(Folder() + "skins/Slate/look.qss");
            QVERIFY(sheet.open(QIODevice::Append));
            sheet.write("\nQLineEdit { color: #405060; }");
        }
        // A folder with no skin.ini and no write permission; it must not show up in the menu.
        QDir().mkpath(Folder() + "skins/Locked");
        QFile(Folder() + "skins/Locked").setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        Start();
        // No "skin" setting: Corner.
        QTRY_COMPARE(SkinEntries(), QStringList({"Corner", "Slate"}));
        QTRY_VERIFY(window->Skins().Settled());
        QCOMPARE(station->WindowSettings().SkinName, QString("Corner"));
        QCOMPARE(window->palette().color(QPalette::Window), QColor("#102030"));
        QCOMPARE(CheckedSkinEntry(), QString("Corner"));

        SkinEntry("Slate")->trigger();
        QTRY_VERIFY(window->Skins().Settled());
        QCOMPARE(window->palette().color(QPalette::Window), QColor("#405060"));
        QCOMPARE(CheckedSkinEntry(), QString("Slate"));
        // The list editor follows at once; the lock window and the channel configuration keep
        // the skin they started with, the main window's look not reaching into them.
        QCOMPARE(window->FormList()->palette().color(QPalette::Window), QColor("#405060"));
        // Both kept windows still show Corner's colour in their palette and style sheet, and their
        // first line edit is not coloured by Slate's extra QLineEdit rule.
        for (QWidget* kept : {static_cast<QWidget*>(window->Form5), static_cast<QWidget*>(window->FormPlayerConfig)}) {
            QCOMPARE(kept->palette().color(QPalette::Window), QColor("#102030"));
            QVERIFY(kept->styleSheet().contains("#102030"));
            auto* field = kept->findChild<QLineEdit*>();
            QVERIFY(field);
            field->ensurePolished();
            QVERIFY(field->palette().color(QPalette::Text) != QColor("#405060"));
        }
        // The list editor, by contrast, gets Slate's QLineEdit rule.
        auto* editorField = window->FormList()->findChild<QLineEdit*>();
        QVERIFY(editorField);
        editorField->ensurePolished();
        QCOMPARE(editorField->palette().color(QPalette::Text), QColor("#405060"));

        // The choice survives a restart.
        typedPassword = "secret";
        QVERIFY(window->close());
        Restart();
        QTRY_VERIFY(window->Skins().Settled());
        QCOMPARE(station->WindowSettings().SkinName, QString("Slate"));
        QCOMPARE(window->palette().color(QPalette::Window), QColor("#405060"));
        // Write permission goes back on the Locked folder before the temporary folder is removed.
        QFile(Folder() + "skins/Locked").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void viewEntriesHideAreasAndComeBackAtTheNextStart() {
        Start();
        QVERIFY(window->findChild<QWidget*>("channelsArea")->isVisible());
        // As the checks show, N10Click hides the player area and N18Click the list detail, and
        // each stores its choice in the settings.
        window->N10Click();
        window->N18Click();
        QVERIFY(!station->Settings().ShowPlayer);
        QVERIFY(!station->Settings().ShowListDetail);
        auto* splitter = window->findChild<QSplitter*>();
        QVERIFY(!splitter->widget(0)->isVisible());
        QVERIFY(!splitter->widget(1)->isVisible());
        QVERIFY(!ViewEntry("播放器")->isChecked());
        // The player entry stays enabled even while unchecked, so the area can be shown again.
        QVERIFY(ViewEntry("播放器")->isEnabled());
        typedPassword = "secret";
        QVERIFY(window->close());
        Restart();
        QVERIFY(!station->Settings().ShowPlayer);
        QVERIFY(!ViewEntry("播放列表")->isChecked());
        // After the restart the stored choice holds, and the menu entry brings the area back and
        // checks itself.
        ViewEntry("播放器")->trigger();  // the menu entry itself
        QVERIFY(station->Settings().ShowPlayer);
        QVERIFY(ViewEntry("播放器")->isChecked());
        QVERIFY(window->findChild<QSplitter*>()->widget(0)->isVisible());
    }

    void splitterShrinksThePlayerAreaToOnePixelAndStoresItsHeight() {
        Start();
        auto* splitter = window->findChild<QSplitter*>();
        // A one-pixel handle, and no resizing while dragging: the panes change size only when the
        // drag ends.
        QCOMPARE(splitter->handleWidth(), 1);
        QVERIFY(!splitter->opaqueResize());
        // At the start the player area is 400 px high.
        QTRY_COMPARE(splitter->widget(0)->height(), 400);
        splitter->setSizes({0, splitter->height()});
        // Asking for 0 leaves it at one pixel, not fully collapsed.
        QCOMPARE(splitter->widget(0)->height(), 1);
        splitter->setSizes({250, splitter->height() - 250});
        // Hiding the list and showing it again brings back the height dragged to.
        window->N18Click();
        QTRY_VERIFY(splitter->widget(0)->height() > 250);
        window->N18Click();
        // Hiding gives the room to the other pane, and showing again brings back the 250 px
        // dragged to.
        QTRY_COMPARE(splitter->widget(0)->height(), 250);
        window->N18Click();  // and the list hidden at exit stores that height, not the whole window
        typedPassword = "secret";
        QVERIFY(window->close());
        TIniFile ini;
        ini.Load(Folder() + "Tessora.ini");
        // Written under [tessora] as splitter1; the default 0 would show that nothing was written.
        QCOMPARE(ini.ReadInteger("tessora", "splitter1", 0), 250);
    }

    void alarmEntryTakesEveryChannelUntilTheWindowCloses() {
        WriteChannels(2);
        Start();
        QAction* entry = PlayEntry("告警");
        QVERIFY(entry && entry->isEnabled());
        // The alarm opens an application-modal window that puts every channel into manual mode
        // playing alarm.wav from the program's folder.
        entry->trigger();
        auto* alarm = qobject_cast<TFormAlarm*>(window->OverrideWindow());
        QVERIFY(alarm);
        QTRY_VERIFY(alarm->isVisible());
        QCOMPARE(alarm->windowModality(), Qt::ApplicationModal);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(Player(i)->PlayMode, uint8_t(ManualMode));
            QCOMPARE(Player(i)->ManualFile, Folder() + "alarm.wav");
        }
        alarm->btnExit->click();
        // Closing the window discards it and returns every channel to list mode.
        QTRY_VERIFY(!window->OverrideWindow());  // discarded when it closes
        for (int i = 0; i < 2; ++i) QCOMPARE(Player(i)->PlayMode, uint8_t(ListMode));
    }

    void allCallKeepsTheSkinOfTheStartAndGivesBackWhenTheMainWindowGoes() {
        MakeSkin("Corner", "#102030");
        MakeSkin("Slate", "#405060");
        WriteChannels(2);
        Start();
        QTRY_VERIFY(window->Skins().Settled() && !SkinEntries().isEmpty());
        PlayEntry("全呼")->trigger();
        auto* call = qobject_cast<TFormMultiArea*>(window->OverrideWindow());
        QVERIFY(call);
        QTRY_VERIFY(call->isVisible());
        // The all-call window keeps Corner's colour after the switch to Slate, in its palette and
        // in its style sheet.
        QCOMPARE(call->palette().color(QPalette::Window), QColor("#102030"));
        SkinEntry("Slate")->trigger();
        QTRY_VERIFY(window->Skins().Settled());
        QCOMPARE(window->palette().color(QPalette::Window), QColor("#405060"));
        QCOMPARE(call->palette().color(QPalette::Window), QColor("#102030"));
        QVERIFY(!call->styleSheet().contains("#405060"));

        // Ticking the box for channel 1 puts that channel into manual mode.
        call->Checks()->Box(1)->click();
        QCOMPARE(Player(1)->PlayMode, uint8_t(ManualMode));
        // The program ends with the window open: it goes first, giving its channel back.
        QPointer<TFormMultiArea> open = call;
        // Records channel 1's mode at the change emitted while the window is torn down, after the
        // all-call window has given the channel back.
        connect(station.get(), &TStation::ChannelChanged, this, [this](int index) {
            if (index == 1) givenBackMode = Player(1)->PlayMode;
        });
        window.reset();
        // The all-call window is destroyed together with the main window.
        QVERIFY(open.isNull());
        QCOMPARE(givenBackMode, int(ListMode));
    }
};

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"

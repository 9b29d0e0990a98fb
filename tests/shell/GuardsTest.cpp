// The lock window, its key filter, the two configuration dialogs and the edit-mask notation,
// offscreen.
#include "lists/DateTimeValue.h"
#include "shell/EditMask.h"
#include "shell/LockKeys.h"
#include "shell/PasswordQuestion.h"
#include "shell/PlayerConfig.h"
#include "shell/PlayerSetting.h"
#include "SampleSettings.h"
#include "shell/Unit5.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QApplication>
#include <QTimer>
#include <QtTest>

using namespace tessora;
using tessora::test::SampleSettings;

namespace {

// Counts what the lock asks of the display; refuses the first `refusals` grabs.
class FakeGrab : public ScreenGrab {
public:
    // The fixture owns this record and the lock owns the FakeGrab, so tests still read the counts
    // after the lock takes the grabber. grabs counts every attempt, refused ones included.
    // refusals is a countdown a test sets before showing the lock. held tells whether a grab is in
    // force now.
    struct Log {
        int grabs = 0;
        int releases = 0;
        int refusals = 0;
        bool held = false;
    };
    // Only a reference is kept, so the Log must outlive this object. grabLog is a fixture member,
    // and init assigns to it rather than replacing it, so the reference stays valid from test to
    // test.
    explicit FakeGrab(Log& log) : log_(log) {}
    // Every call counts as a grab. While refusals is positive it is decremented and the grab
    // fails: with refusals = 3, calls one to three return false and the fourth succeeds, leaving
    // grabs at 4.
    bool Grab(QWidget*, QWidget*) override {
        ++log_.grabs;
        if (log_.refusals > 0) {
            --log_.refusals;
            return false;
        }
        log_.held = true;
        return true;
    }
    // A release counts only when a grab is held, so a Release with nothing held, or a second one
    // in a row, leaves releases unchanged. lockUnlockLockAgain relies on releases equalling the
    // number of unlocks.
    void Release() override {
        if (log_.held) ++log_.releases;
        log_.held = false;
    }

private:
    Log& log_;
};


// Sound card and Origin both equal index, and the memo is a fixed prefix followed by the index.
// Running(0, ...) thus gives a memo ending in "0", which a later test reads back, and Origin shows
// which loaded entry a stored one came from.
ChannelEntry Running(int index, const QString& title) {
    ChannelEntry e;
    e.Channel.Config.Title = title;
    e.Channel.Config.SoundCard = index;
    e.Memo = "备注" + QString::number(index);
    e.Origin = index;
    return e;
}

// Three names, so valid output indices are 0 to 2. Index 2 is the last valid choice, and 7 lies
// outside the list.
const QStringList kOutputs = {"默认输出", "Virtual output 1", "Virtual output 2"};

}  // namespace

// Qt Test runs init before and cleanup after each private slot. Every test therefore gets a fresh
// lock window, an empty grab log and config log, no messages, and the password "secret".
class GuardsTest : public QObject {
    Q_OBJECT

    FakeGrab::Log grabLog;
    // The lock reads this through a callback that returns the member's current value, so a test
    // can change it after the lock is shown and the next check uses the new value.
    QString password = "secret";
    QStringList messages;
    std::unique_ptr<TForm5> lock;

    // Records what the channel dialog asks of its commands. failure is the answer replaceChannels
    // gives. Left empty, confirming tells the restart message and accepts; set, the text is told
    // and the dialog stays open.
    struct ConfigLog {
        std::vector<ChannelEntry> stored;
        std::vector<std::vector<ChannelEntry>> replaced;
        QStringList informed, told;
        QString failure;  // what replacing the channels answers
    } config;

    // Routes each dialog command into the config log instead of a file or a message box. It then
    // loads the channels with kOutputs and shows the dialog, so later clicks on list rows land on
    // laid-out items.
    std::unique_ptr<TFormPlayerConfig> OpenConfig(std::vector<ChannelEntry> channels) {
        PlayerConfigCommands commands;
        commands.storeChannel = [this](const ChannelEntry& e) { config.stored.push_back(e); };
        // Records the entries and answers with config.failure, so a test chooses the outcome by
        // setting failure before it confirms.
        commands.replaceChannels = [this](const std::vector<ChannelEntry>& entries) {
            config.replaced.push_back(entries);
            return config.failure;
        };
        // Both message commands return at once, so the dialog's flow goes on without a modal box.
        // informed gathers the validation messages, and told gathers what confirming reports.
        commands.informAndWait = [this](QWidget*, const QString& text) { config.informed << text; };
        commands.tellAndWait = [this](QWidget*, const QString& text) { config.told << text; };
        auto dialog = std::make_unique<TFormPlayerConfig>(std::move(commands));
        dialog->Load(std::move(channels), kOutputs);
        dialog->show();
        return dialog;
    }
    // Clicks the centre of the row's rectangle on the viewport, as a user would, so the dialog's
    // selection handling runs. That handling stores the entry edited before.
    static void Click(QListWidget* list, int row) {
        const QRect area = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, area.center());
    }

    // Waits until the window is exposed, so the grab state and key input checked next apply to a
    // window that is really shown.
    void ShowLock() {
        lock->show();
        QVERIFY(QTest::qWaitForWindowExposed(lock.get()));
    }
    // Clears the box first so each attempt is exactly text, then presses Return to submit it.
    void Type(const QString& text) {
        lock->Edit1->clear();
        QTest::keyClicks(lock->Edit1, text);
        QTest::keyClick(lock->Edit1, Qt::Key_Return);
    }

private slots:
    // The grab log and password are reset before the lock is made, since its FakeGrab refers to
    // grabLog and its callback reads password.
    void init() {
        grabLog = {};
        password = "secret";
        messages.clear();
        config = {};
        lock = std::make_unique<TForm5>([this] { return password; }, std::make_unique<FakeGrab>(grabLog));
    }
    // The lock and its FakeGrab are destroyed here, before the next init reassigns grabLog.
    void cleanup() { lock.reset(); }

    // --- the lock's key filter ---

    void lockKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("discarded");
        const Qt::KeyboardModifiers none, alt(Qt::AltModifier), ctrl(Qt::ControlModifier),
            ctrlAlt(Qt::ControlModifier | Qt::AltModifier), meta(Qt::MetaModifier), shift(Qt::ShiftModifier);
        // Rows pair keys with and without modifiers. Esc alone passes, but Alt+Esc and Ctrl+Esc
        // are discarded. Ctrl+Del passes, but Ctrl+Alt+Del is discarded.
        QTest::newRow("left Super") << int(Qt::Key_Super_L) << none << true;
        QTest::newRow("right Super") << int(Qt::Key_Super_R) << none << true;
        QTest::newRow("Meta") << int(Qt::Key_Meta) << none << true;
        QTest::newRow("Super+D") << int(Qt::Key_D) << meta << true;
        QTest::newRow("Alt+Tab") << int(Qt::Key_Tab) << alt << true;
        QTest::newRow("Alt+Shift+Tab") << int(Qt::Key_Backtab) << (alt | shift) << true;
        QTest::newRow("Alt+Esc") << int(Qt::Key_Escape) << alt << true;
        QTest::newRow("Ctrl+Esc") << int(Qt::Key_Escape) << ctrl << true;
        QTest::newRow("Ctrl+Alt+Del") << int(Qt::Key_Delete) << ctrlAlt << true;
        QTest::newRow("Alt+F4") << int(Qt::Key_F4) << alt << true;
        QTest::newRow("Alt+a") << int(Qt::Key_A) << alt << true;
        // The Alt key itself carries AltModifier here, so every row with Alt held, Alt alone and
        // Alt+a included, expects the key to be discarded.
        QTest::newRow("Alt alone") << int(Qt::Key_Alt) << alt << true;
        // Plain editing keys must pass so that a password can be typed, corrected and submitted.
        QTest::newRow("Tab") << int(Qt::Key_Tab) << none << false;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << none << false;
        QTest::newRow("Ctrl+Del") << int(Qt::Key_Delete) << ctrl << false;
        QTest::newRow("Delete") << int(Qt::Key_Delete) << none << false;
        QTest::newRow("a") << int(Qt::Key_A) << none << false;
        QTest::newRow("Shift+a") << int(Qt::Key_A) << shift << false;
        QTest::newRow("digit") << int(Qt::Key_5) << none << false;
        QTest::newRow("Enter") << int(Qt::Key_Return) << none << false;
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << false;
    }
    void lockKeys() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, discarded);
        // Checks the filter function directly; no window is involved.
        QCOMPARE(LockDiscardsKey(key, modifiers), discarded);
    }

    // --- the lock window ---

    void lockLayout() {
        // Title, size and password-box geometry are pinned to exact values. The box hides what is
        // typed and has no input method, and the window stays on top with no close button.
        QCOMPARE(lock->windowTitle(), QString("请输入系统密码"));
        QCOMPARE(lock->size(), QSize(349, 130));
        QCOMPARE(lock->Edit1->geometry(), QRect(144, 48, 121, 21));
        QCOMPARE(lock->Edit1->echoMode(), QLineEdit::Password);
        QVERIFY(!lock->Edit1->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(lock->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(lock->windowFlags() & Qt::WindowCloseButtonHint));
    }

    // An empty admin password is met by an empty box. With a set password, an empty box, a changed
    // case, a trailing blank or all but the last digit of the code all fail.
    void unlocks_data() {
        QTest::addColumn<QString>("admin");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unlocks");
        QTest::newRow("the password") << "secret" << "secret" << true;
        QTest::newRow("the unlock code") << "secret" << "50417382" << true;
        QTest::newRow("the code with an empty password") << "" << "50417382" << true;
        QTest::newRow("empty password, empty box") << "" << "" << true;
        QTest::newRow("a trailing blank") << "secret" << "secret " << false;
        QTest::newRow("another case") << "secret" << "Secret" << false;
        QTest::newRow("empty box") << "secret" << "" << false;
        QTest::newRow("part of the code") << "secret" << "5041738" << false;
    }
    void unlocks() {
        QFETCH(QString, admin);
        QFETCH(QString, typed);
        QFETCH(bool, unlocks);
        // The password is set before the lock is shown, because the lock reads it only when text
        // is submitted.
        password = admin;
        ShowLock();
        QVERIFY(grabLog.held);
        Type(typed);
        // Unlocking must hide the window and release the grab together; a refusal must keep both.
        QCOMPARE(lock->isVisible(), !unlocks);
        QCOMPARE(grabLog.held, !unlocks);
        // A wrong code leaves what was typed; unlocking empties the box.
        QCOMPARE(lock->Edit1->text(), unlocks ? QString() : typed);
    }

    void altKeysEscAndCloseDoNothing() {
        ShowLock();
        QTest::keyClicks(lock->Edit1, "sec");
        // Alt+R is filtered out, so only "sec" reaches the box. close() returns false and the
        // window stays up. Typing "ret" then completes "secret", which shows the earlier
        // characters survived the filtered keys.
        QTest::keyClick(lock->Edit1, Qt::Key_R, Qt::AltModifier);
        QTest::keyClick(lock->Edit1, Qt::Key_F4, Qt::AltModifier);
        QTest::keyClick(lock->Edit1, Qt::Key_Escape);
        QTest::keyClick(lock->Edit1, Qt::Key_Tab, Qt::AltModifier);
        QVERIFY(!lock->close());
        QVERIFY(lock->isVisible());
        QCOMPARE(lock->Edit1->text(), QString("sec"));
        QTest::keyClicks(lock->Edit1, "ret");
        QTest::keyClick(lock->Edit1, Qt::Key_Return);
        QVERIFY(!lock->isVisible());
    }

    void lockUnlockLockAgain() {
        // Three cycles show the lock can be shown again after unlocking. Each cycle grabs and
        // releases once, so releases equals round.
        for (int round = 1; round <= 3; ++round) {
            ShowLock();
            QVERIFY(grabLog.held);
            QVERIFY(lock->Grabbed());
            Type("secret");
            QVERIFY(!lock->isVisible());
            QCOMPARE(grabLog.releases, round);
            QVERIFY(!grabLog.held);
        }
    }

    void aRefusedGrabIsTriedAgain() {
        grabLog.refusals = 3;
        ShowLock();
        // QTRY_VERIFY polls with a timeout, so the lock must retry the grab by itself. Three
        // refusals and then a success give 4 attempts.
        QTRY_VERIFY(lock->Grabbed());
        QCOMPARE(grabLog.grabs, 4);
    }

    void aPasswordChangedLaterCounts() {
        ShowLock();
        // Changing the password after the lock is shown makes the old one fail and the new one
        // unlock.
        password = "new";
        Type("secret");
        QVERIFY(lock->isVisible());
        Type("new");
        QVERIFY(!lock->isVisible());
    }

    // --- the edit-mask notation ---

    void editMask_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("qt");
        // Rows expect a mask in "mask;save;blank" form to become Qt's "mask;blank". 0 becomes 9, 9
        // becomes 0, L l A a C c become A a N n X x, and the leading "!" and the save field are
        // dropped. Escaped characters stay escaped, Qt's own mask letters such as H are escaped,
        // and a missing blank becomes a space.
        QTest::newRow("the shutdown time") << "!90:00:00;1; " << "09:99:99; ";
        QTest::newRow("a date, blank _") << "00/00/0000;1;_" << "99/99/9999;_";
        QTest::newRow("letters and any") << "LlAaCc;0;*" << "AaNnXx;*";
        QTest::newRow("escaped mask characters") << "\\0\\9-0;1;_" << "\\0\\9-9;_";
        QTest::newRow("Qt's own characters stay literal") << "H0;1; " << "\\H9; ";
        QTest::newRow("no blank given") << "00" << "99; ";
    }
    void editMask() {
        QFETCH(QString, mask);
        QFETCH(QString, qt);
        QCOMPARE(QtInputMask(mask), qt);
    }

    // --- the system settings dialog ---

    void settingsRoundTrip() {
        // Loading the sample and pressing SkinButton3 unchanged must accept with no message and
        // return the same settings. AutoShutDownTime and PreviewVolume are also compared on their
        // own.
        TFormPlayerSetting dialog([](QWidget*, const QString&) { return QString(); },
                                  [this](QWidget*, const QString& text) { messages << text; });
        const SystemSettings s = SampleSettings();
        dialog.Load(s, kOutputs);
        QCOMPARE(dialog.Pages->currentIndex(), 3);  // "播放" first
        QCOMPARE(dialog.editShutDownTime->displayText(), QString("07:30:00"));
        QCOMPARE(dialog.cboCard->currentText(), QString("Virtual output 1"));
        dialog.show();
        QTest::mouseClick(dialog.SkinButton3, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(messages.isEmpty());
        QCOMPARE(FieldsFromSettings(dialog.Result()), FieldsFromSettings(s));
        QCOMPARE(dialog.Result().AutoShutDownTime, TimeValue(7, 30, 0));
        QCOMPARE(dialog.Result().PreviewVolume, s.PreviewVolume);
    }

    void settingsEveryFieldIsTaken() {
        QString chosen = "/chosen/folder";
        // chosen is captured by reference, so each browse click answers with a folder named after
        // that button's accessible name. This is how the three directory results show which button
        // filled which field.
        TFormPlayerSetting dialog([&](QWidget*, const QString&) { return chosen; },
                                  [this](QWidget*, const QString& text) { messages << text; });
        dialog.Load(SampleSettings(), kOutputs);
        dialog.show();
        dialog.chkShowSystemName->setChecked(false);
        dialog.EditSystemName->setText("二中");
        dialog.chkAutoShutDown->setChecked(false);
        dialog.editShutDownTime->selectAll();
        // With all of the masked time field selected, the six digits fill hh:mm:ss as 22:15:05.
        QTest::keyClicks(dialog.editShutDownTime, "221505");
        dialog.EditPass->setText("");
        dialog.chkCheckPass->setChecked(false);
        int folders = 0;
        for (QToolButton* button : dialog.findChildren<QToolButton*>()) {
            if (!button->objectName().endsWith("Browse")) continue;  // the page control's own arrows
            ++folders;
            chosen = "/chosen/" + button->accessibleName();
            button->click();
        }
        QCOMPARE(folders, 3);
        dialog.EditInterval->setText("12");
        dialog.cboCard->setCurrentIndex(2);
        QTest::mouseClick(dialog.SkinButton3, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const SystemSettings r = dialog.Result();
        QCOMPARE(r.ShowSystemName, false);
        QCOMPARE(r.SystemName, QString("二中"));
        QCOMPARE(r.AutoShutDown, false);
        QCOMPARE(r.AutoShutDownTime, TimeValue(22, 15, 5));
        QCOMPARE(r.Password, QString());
        QCOMPARE(r.CheckPassOnInOut, false);
        QCOMPARE(r.MusicDirectory, QString("/chosen/乐曲库目录"));
        QCOMPARE(r.ListDirectory, QString("/chosen/列表目录"));
        QCOMPARE(r.TemplateDirectory, QString("/chosen/模板目录"));
        QCOMPARE(r.PlayingInterval, 12);
        QCOMPARE(r.PreviewDeviceID, 2);
    }

    void settingsInvalidFieldsChangeNothing_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("message");
        // A blank time field shows as its mask's blanks around the colons. Where both fields are
        // wrong, only the time message appears, so one press gives a single message.
        QTest::newRow("hour 25") << "25:00:00" << "5" << "“25:00:00”不是有效的时间（时:分:秒，如 17:00:00）";
        QTest::newRow("blanks") << "" << "5" << "“  :  :  ”不是有效的时间（时:分:秒，如 17:00:00）";
        QTest::newRow("interval") << "08:00:00" << "5s" << "“5s”不是有效的整数";
        QTest::newRow("both") << "24:00:00" << "x" << "“24:00:00”不是有效的时间（时:分:秒，如 17:00:00）";
    }
    void settingsInvalidFieldsChangeNothing() {
        QFETCH(QString, time);
        QFETCH(QString, interval);
        QFETCH(QString, message);
        TFormPlayerSetting dialog([](QWidget*, const QString&) { return QString(); },
                                  [this](QWidget*, const QString& text) { messages << text; });
        dialog.Load(SampleSettings(), kOutputs);
        dialog.show();
        dialog.EditPass->setText("changed");
        dialog.editShutDownTime->setText(time);
        dialog.EditInterval->setText(interval);
        // A refused press keeps the dialog open and its result Rejected.
        QTest::mouseClick(dialog.SkinButton3, Qt::LeftButton);
        QCOMPARE(messages, QStringList{message});
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Cancel now means nothing changed; the next opening shows the settings again.
        QTest::mouseClick(dialog.SkinButton6, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        dialog.Load(SampleSettings(), kOutputs);
        QCOMPARE(dialog.EditPass->text(), QString("pw"));
        QCOMPARE(dialog.editShutDownTime->displayText(), QString("07:30:00"));
    }

    void settingsReopenOnTheLastPage() {
        TFormPlayerSetting dialog([](QWidget*, const QString&) { return QString(); }, [](QWidget*, const QString&) {});
        // A second Load keeps the page last shown instead of returning to the page the first Load
        // opened on.
        dialog.Load(SampleSettings(), kOutputs);
        dialog.Pages->setCurrentIndex(1);
        dialog.Load(SampleSettings(), kOutputs);
        QCOMPARE(dialog.Pages->currentIndex(), 1);
        QCOMPARE(dialog.Pages->tabText(0), QString("系统"));
        QCOMPARE(dialog.Pages->tabText(3), QString("播放"));
    }

    void settingsADeviceOutsideTheListIsNone() {
        TFormPlayerSetting dialog([](QWidget*, const QString&) { return QString(); }, [](QWidget*, const QString&) {});
        SystemSettings s = SampleSettings();
        // 7 lies beyond the three outputs, and the combo box is then left with no selection (index
        // -1).
        s.PreviewDeviceID = 7;
        dialog.Load(s, kOutputs);
        QCOMPARE(dialog.cboCard->currentIndex(), -1);
    }

    // --- the password question ---

    void passwordQuestionSpeaksChinese() {
        QString title;
        QStringList buttons;
        // The zero-delay timer fires once PasswordQuestion's modal dialog runs its event loop. The
        // lambda finds that dialog as the active modal widget, reads its title and button texts,
        // enters "pw" and accepts, so PasswordQuestion returns true.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            title = dialog->windowTitle();
            for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons()) buttons << button->text();
            dialog->setTextValue("pw");
            dialog->accept();
        });
        QVERIFY(PasswordQuestion(nullptr, "pw"));
        QCOMPARE(title, QString("密码"));
        // Sorted so the check does not depend on the order in which the button box lays out its
        // buttons.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"取消", "确定"}));
    }

    // --- the channel configuration dialog ---

    void channelDialogLayout() {
        auto dialog = OpenConfig({Running(0, "一楼"), Running(1, "二楼")});
        QCOMPARE(dialog->windowTitle(), QString("通道配置"));
        QCOMPARE(dialog->size(), QSize(405, 326));
        // Each field has its label beside it, on the same line, and reached with it.
        const std::pair<QWidget*, QString> fields[] = {
            {dialog->txtPlayerTitle, "名称"}, {dialog->cboCard, "声卡"}, {dialog->txtPlayerMemo, "备注"}};
        // Each field needs a buddy label with the expected text on the same row. The label sits
        // between the list and the field, is wide enough to show its text, and its text matches
        // the field's accessible name.
        for (const auto& [field, text] : fields) {
            QLabel* label = nullptr;
            for (QLabel* candidate : dialog->findChildren<QLabel*>())
                if (candidate->buddy() == field) label = candidate;
            QVERIFY2(label, qPrintable(text));
            QCOMPARE(label->text(), text);
            QVERIFY(label->isVisible());
            QCOMPARE(label->y(), field->y());
            QVERIFY(label->geometry().right() < field->x());
            QVERIFY(label->geometry().left() > dialog->lstPlayer->geometry().right());
            QVERIFY(label->width() >= label->sizeHint().width());  // the text shows whole
            QCOMPARE(field->accessibleName(), text);
        }
        QCOMPARE(dialog->lstPlayer->count(), 2);
        QCOMPARE(dialog->lstPlayer->item(1)->text(), QString("二楼"));
        QCOMPARE(dialog->cboCard->count(), 3);
        QCOMPARE(dialog->cboCard->itemText(0), QString("默认输出"));
        // Nothing is under edit until a row is clicked.
        QCOMPARE(dialog->WorkList().EditIndex(), -1);
    }

    void channelDialogBlankTitleIsRefused() {
        auto dialog = OpenConfig({Running(0, "一楼"), Running(1, "二楼")});
        // Selecting another row first stores the entry under edit. A title of only blanks is
        // refused with a message, nothing is stored, and the selection stays on row 0.
        Click(dialog->lstPlayer, 0);
        dialog->txtPlayerTitle->setText("   ");
        Click(dialog->lstPlayer, 1);
        QCOMPARE(config.informed, QStringList{"请填写名称"});
        QVERIFY(config.stored.empty());
        // The list stays on the channel being edited, with what was typed.
        QCOMPARE(dialog->lstPlayer->currentRow(), 0);
        QCOMPARE(dialog->WorkList().EditIndex(), 0);
        QCOMPARE(dialog->txtPlayerTitle->text(), QString("   "));
        // With a non-blank title but no card chosen, the same selection is refused with the card
        // message instead.
        dialog->cboCard->setCurrentIndex(-1);
        dialog->txtPlayerTitle->setText("a");
        Click(dialog->lstPlayer, 1);
        QCOMPARE(config.informed.last(), QString("请选择声卡播放"));
    }

    void channelDialogStoredEditsReachTheChannelAndSurviveCancel() {
        auto dialog = OpenConfig({Running(0, "一楼"), Running(1, "二楼")});
        Click(dialog->lstPlayer, 0);
        QCOMPARE(dialog->txtPlayerTitle->text(), QString("一楼"));
        QCOMPARE(dialog->txtPlayerMemo->text(), QString("备注0"));
        // Titles are stored as typed, outer blanks included. The stored entry keeps Origin 0 from
        // the row it came from.
        dialog->txtPlayerTitle->setText(" 一楼东 ");
        dialog->cboCard->setCurrentIndex(2);
        dialog->txtPlayerMemo->setText("走廊");
        Click(dialog->lstPlayer, 1);
        QCOMPARE(config.stored.size(), size_t(1));
        QCOMPARE(config.stored[0].Origin, 0);
        QCOMPARE(config.stored[0].Channel.Config.Title, QString(" 一楼东 "));
        QCOMPARE(config.stored[0].Channel.Config.SoundCard, 2);
        QCOMPARE(config.stored[0].Memo, QString("走廊"));
        QCOMPARE(dialog->lstPlayer->item(0)->text(), QString(" 一楼东 "));
        QCOMPARE(dialog->txtPlayerTitle->text(), QString("二楼"));
        // A click on the entry being edited stores what was typed into it.
        dialog->txtPlayerMemo->setText("楼梯");
        Click(dialog->lstPlayer, 1);
        QCOMPARE(config.stored.size(), size_t(2));
        QCOMPARE(config.stored[1].Origin, 1);
        // Cancel rejects and never calls replaceChannels, though storeChannel has already received
        // both stored edits.
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(config.replaced.empty());
    }

    void channelDialogAddKeepsTheFields() {
        auto dialog = OpenConfig({Running(0, "一楼"), Running(1, "二楼")});
        Click(dialog->lstPlayer, 0);
        dialog->txtPlayerTitle->setText("三楼");
        dialog->cboCard->setCurrentIndex(1);
        // Add appends an entry built from the current fields. The selection, the edit index and
        // the fields all stay on row 0, so the next selection also stores those fields into row 0.
        QTest::mouseClick(dialog->btnAdd, Qt::LeftButton);
        QCOMPARE(dialog->lstPlayer->count(), 3);
        QCOMPARE(dialog->lstPlayer->item(2)->text(), QString("三楼"));
        QCOMPARE(dialog->lstPlayer->currentRow(), 0);
        QCOMPARE(dialog->WorkList().EditIndex(), 0);
        QCOMPARE(dialog->txtPlayerTitle->text(), QString("三楼"));
        // Selecting another entry now stores those fields into the channel edited before.
        Click(dialog->lstPlayer, 1);
        QCOMPARE(config.stored.size(), size_t(1));
        QCOMPARE(config.stored[0].Channel.Config.Title, QString("三楼"));
        dialog->txtPlayerTitle->clear();
        // Add with an empty title is refused with the title message, and the count stays at 3.
        QTest::mouseClick(dialog->btnAdd, Qt::LeftButton);
        QCOMPARE(config.informed, QStringList{"请填写名称"});
        QCOMPARE(dialog->lstPlayer->count(), 3);
    }

    void channelDialogDelete() {
        auto dialog = OpenConfig({Running(0, "一楼"), Running(1, "二楼")});
        QTest::mouseClick(dialog->btnDelete, Qt::LeftButton);  // nothing selected
        QCOMPARE(dialog->lstPlayer->count(), 2);
        Click(dialog->lstPlayer, 1);
        // Deleting the selected row clears the fields, the selection and the edit index, and
        // stores nothing.
        QTest::mouseClick(dialog->btnDelete, Qt::LeftButton);
        QCOMPARE(dialog->lstPlayer->count(), 1);
        QCOMPARE(dialog->WorkList().EditIndex(), -1);
        QVERIFY(dialog->txtPlayerTitle->text().isEmpty());
        QVERIFY(dialog->txtPlayerMemo->text().isEmpty());
        QVERIFY(dialog->lstPlayer->selectedItems().isEmpty());
        QVERIFY(config.stored.empty());
    }

    void channelDialogConfirm() {
        auto dialog = OpenConfig({Running(0, "一楼"), Running(1, "二楼")});
        Click(dialog->lstPlayer, 0);
        dialog->txtPlayerTitle->setText("not stored");  // only a selection stores
        // Confirm passes both entries, unchanged, to replaceChannels once, then tells the restart
        // message and accepts.
        QTest::mouseClick(dialog->btnConfirm, Qt::LeftButton);
        QCOMPARE(config.replaced.size(), size_t(1));
        QCOMPARE(config.replaced[0].size(), size_t(2));
        QCOMPARE(config.replaced[0][0].Channel.Config.Title, QString("一楼"));
        QCOMPARE(config.told, QStringList{kRestartMessage});
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    void channelDialogAFailedWriteKeepsTheDialogOpen() {
        config.failure = "/station/tessora.cfg: Permission denied";
        auto dialog = OpenConfig({Running(0, "一楼")});
        // The non-empty answer of replaceChannels is told word for word, and the dialog stays open
        // so the user can try again.
        QTest::mouseClick(dialog->btnConfirm, Qt::LeftButton);
        QCOMPARE(config.told, QStringList{config.failure});
        QVERIFY(dialog->isVisible());
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(GuardsTest)
#include "GuardsTest.moc"

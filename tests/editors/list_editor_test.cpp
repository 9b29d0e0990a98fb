// The list editor offscreen with fake dialogs and a fake item editor: naming on save, opening
// each kind of list, the day grid and the calendar, and what a failed open leaves.
#include "lists/DateTimeValue.h"
#include "EditorTestSupport.h"
#include "editors/ListEditor.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCharFormat>
#include <QTimer>

#include <functional>

using namespace tessora;
using namespace tessora::test;

namespace {

// Builds an item whose start is TimeValue(hour, 0, 0) and whose end is TimeValue(hour, 0, 30),
// with one fixed source path, so items differ only by title and times; the list view shows hour 8
// as 08:00:00.
PlayItem Bell(const QString& title, int hour) {
    PlayItem item;
    item.Title = title;
    item.StartTime = TimeValue(hour, 0, 0);
    item.EndTime = TimeValue(hour, 0, 30);
    item.Source = "/srv/bells/bell.wav";
    return item;
}

// A file that cannot be opened reads as an empty QByteArray, so a comparison against non-empty
// expected content fails rather than crashing.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns one string per row and an empty string for a cell with no item, so the count always
// matches rowCount() and a grid of unassigned days compares equal to QStringList(n).
QStringList Column(const QTableWidget* table, int column) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

}  // namespace

// Fixture for the list editor tests: init() builds a fresh TFormList before each test over reset
// settings, fake dialogs and an empty queue of item-editor answers, and cleanup() destroys it, so
// no window state carries from one test to the next.
class ListEditorTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Reset in init() with ListDirectory set to the temporary folder, which the first save dialog
    // must offer as its folder.
    SystemSettings settings_;
    // Tests queue answers in fileAnswers and yesNoAnswers and read back what was asked, questioned
    // and shown in asked, questions and messages; reassigned empty in init().
    FakeDialogs fakes_;
    QList<std::optional<PlayItem>> itemAnswers_;  // what the fake item editor confirms, in turn
    // One entry per call of the fake item editor, holding its editMode flag, so its size counts
    // how often the item editor was opened.
    QList<bool> itemEditModes_;
    // Read by the channelUses service each time it is called, so a test may set it after init()
    // has built the form.
    std::vector<ChannelListUse> channels_;
    // Held by pointer so cleanup() can destroy the window and init() can build a new one with
    // fresh services.
    std::unique_ptr<TFormList> form_;

    // The same temporary folder serves every test in this object, so files written by one test are
    // still there in the next.
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Open, Save and choosing a day list may leave the form busy after they return; this polls
    // until Busy() is false and fails the test if it never becomes so.
    void Wait() { QVERIFY(WaitUntil([&] { return !form_->Busy(); })); }

    // The answer is queued before Open() because the fake file dialog takes the next queued answer
    // when it is asked.
    void OpenFile(const QString& path) {
        fakes_.fileAnswers << path;
        form_->Open();
        Wait();
    }

    // An empty name queues nothing, leaving the dialog without an answer, which the tests treat as
    // a cancelled dialog.
    void SaveAnswering(const QString& name, bool saveAs = false) {
        if (!name.isEmpty()) fakes_.fileAnswers << name;
        saveAs ? form_->SaveAs() : form_->Save();
        Wait();
    }

    // Writes a day list holding the given items and returns SaveToFile's result; a later test
    // queues that result as a dialog answer and then expects Path(name) to be the chosen file.
    QString WriteDayList(const QString& name, std::vector<PlayItem> items) {
        TPlayList list;
        list.Items = std::move(items);
        return list.SaveToFile(Path(name));
    }

private slots:
    // Runs before each test, so every test starts from an unnamed week list with nothing queued.
    void init() {
        QVERIFY(dir_.isValid());
        settings_ = {};
        settings_.ListDirectory = dir_.path();
        fakes_ = {};
        itemAnswers_.clear();
        itemEditModes_.clear();
        channels_.clear();
        ListEditorServices services;
        services.dialogs = fakes_.Dialogs();
        // Records the edit mode, then takes the next queued answer, or nullopt (a cancel) when the
        // queue is empty; the answer keeps the Kind of the item passed in, so an item inserted as
        // KindDevice is still KindDevice after an edit.
        services.editItem = [this](QWidget*, const PlayItem& item, bool editMode) -> std::optional<PlayItem> {
            itemEditModes_ << editMode;
            auto answer = itemAnswers_.isEmpty() ? std::nullopt : itemAnswers_.takeFirst();
            if (answer) answer->Kind = item.Kind;  // read first: the real editor copies the item as it opens
            // Lets a test act while the item editor counts as open, as
            // buttonsPressedWhileADialogIsUpDoNothing does.
            if (fakes_.whileUp) fakes_.whileUp();
            return answer;
        };
        services.channelUses = [this] { return channels_; };
        // The services must be complete before the form is built, because it is handed them at
        // construction.
        form_ = std::make_unique<TFormList>(settings_, services);
        form_->show();
    }

    // Destroying the form here, before init() reassigns fakes_, means no window is left holding
    // services from the previous test.
    void cleanup() { form_.reset(); }

    // The starting state is an empty week list: both tabs visible, the multi-day sheet in view,
    // seven rows starting on Sunday, and the calendar hidden.
    void firstShowOffersBothTabsWithTheWeekGrid() {
        QVERIFY(form_->MainTab->isTabVisible(0));
        QVERIFY(form_->MainTab->isTabVisible(1));
        QCOMPARE(form_->MainTab->currentWidget(), form_->sheetMultiDay);
        QCOMPARE(Column(form_->gridDays, 0), (QStringList{"周日", "周一", "周二", "周三", "周四", "周五", "周六"}));
        QVERIFY(form_->calDays->isHidden());
        QCOMPARE(form_->cboType->currentText(), QString("周列表"));
    }

    // An unnamed periodic list saved as "abc" gets the .lsm extension; an empty week list is
    // written as seven empty CRLF-ended lines, one per day.
    void savingNamesThePeriodicListAfterItsKind() {
        SaveAnswering(Path("abc"));
        QCOMPARE(ReadAll(Path("abc.lsm")), QByteArray("\r\n").repeated(7));
        QVERIFY(fakes_.asked.at(0).contains("保存列表") && fakes_.asked.at(0).contains("周期列表 (*.lsm)"));
        QVERIFY(fakes_.asked.at(0).contains(dir_.path()));

        // A name that already ends in .LSM, in any case, gets no second extension.
        form_->NewPeriodicList();
        SaveAnswering(Path("abc.LSM"));
        QVERIFY(QFileInfo::exists(Path("abc.LSM")));
        QVERIFY(!QFileInfo::exists(Path("abc.LSM.lsm")));
    }

    // A new day list hides the periodic tab at index 1.
    void aNewDayListSavedAsXGoesToXLstAndLaterSavesAskNothing() {
        form_->NewDayList();
        QVERIFY(!form_->MainTab->isTabVisible(1));
        itemAnswers_ << Bell("上课", 8);
        form_->Insert(KindFile);
        SaveAnswering(Path("x"));
        // One item gives 600 bytes here and two give 1200 below, so each item takes 600 bytes in
        // the file.
        QCOMPARE(QFileInfo(Path("x.lst")).size(), qint64(600));
        QVERIFY(fakes_.asked.at(0).contains("日列表 (*.lst)"));

        itemAnswers_ << Bell("下课", 9);
        form_->Insert(KindFolder);
        // A document that already has a name saves without opening the file dialog, so the count
        // of dialogs asked must not change.
        const int asked = fakes_.asked.size();
        form_->Save();
        Wait();
        QCOMPARE(fakes_.asked.size(), asked);
        QCOMPARE(QFileInfo(Path("x.lst")).size(), qint64(1200));
        // The remembered name is the one typed, "x", even though the file written is x.lst.
        QCOMPARE(form_->Document().CurrentFileName, Path("x"));
    }

    // Save As asks for a name every time, even after the document has one, and the new name
    // replaces the old.
    void saveAsWritesTheListOfTheTabInView() {
        form_->NewDayList();
        itemAnswers_ << Bell("上课", 8);
        form_->Insert(KindFile);
        SaveAnswering(Path("x"), true);
        QCOMPARE(QFileInfo(Path("x.lst")).size(), qint64(600));
        SaveAnswering(Path("y.lst"), true);
        QCOMPARE(QFileInfo(Path("y.lst")).size(), qint64(600));
        QCOMPARE(form_->Document().CurrentFileName, Path("y.lst"));
        // Before any Save the dialog has its first filter and no folder.
        QVERIFY(fakes_.asked.at(0).contains("Tessel list (*.lst);;所有文件 (*)"));

        // After switching to the periodic tab, Save As writes the periodic list, not the day list
        // saved above.
        form_->NewPeriodicList();
        SaveAnswering(Path("week"), true);
        QCOMPARE(ReadAll(Path("week.lsm")), QByteArray("\r\n").repeated(7));
    }

    // A periodic file with 31 lines opens as a month list.
    void openingAMonthListShowsEveryDayWithItsPath() {
        PeriodicList lines(31);
        lines[0] = Path("first.lst");
        lines[30] = Path("last.lst");
        WritePeriodicList(Path("month.lsm"), lines);
        OpenFile(Path("month.lsm"));
        QCOMPARE(form_->cboType->currentText(), QString("月列表"));
        // Opening a file disables the kind selector; NewPeriodicList enables it again below.
        QVERIFY(!form_->cboType->isEnabled());
        QVERIFY(!form_->MainTab->isTabVisible(0));
        QCOMPARE(form_->gridDays->rowCount(), 31);
        QCOMPARE(Column(form_->gridDays, 0).first(), QString("1号"));
        QCOMPARE(Column(form_->gridDays, 0).last(), QString("31号"));
        // Column 1 holds each day's path in file order, and an empty string for an unassigned day.
        QCOMPARE(Column(form_->gridDays, 1), lines);
        QVERIFY(fakes_.asked.at(0).contains("打开列表") && fakes_.asked.at(0).contains("*.lst *.lsm"));

        // 新建 → 其他列表 gives the selector back.
        form_->NewPeriodicList();
        QVERIFY(form_->cboType->isEnabled());
        QCOMPARE(form_->gridDays->rowCount(), 31);
        // The new list keeps the month kind and its 31 rows, with every day emptied.
        QCOMPARE(Column(form_->gridDays, 1), QStringList(31));
    }

    // A 366-line file opens as a year list shown in the calendar, where each date maps to its day
    // of the year counted from 0.
    void aYearFileSwitchesToTheCalendarKeyedByDayOfTheYear() {
        WriteDayList("first.lst", {Bell("元旦", 8)});
        WriteDayList("last.lst", {Bell("除夕", 9), Bell("守岁", 10)});
        PeriodicList lines(366);
        lines[0] = Path("first.lst");
        lines[365] = Path("last.lst");
        WritePeriodicList(Path("year.lsm"), lines);
        OpenFile(Path("year.lsm"));
        QCOMPARE(form_->cboType->currentText(), QString("年列表"));
        QVERIFY(!form_->calDays->isHidden());
        QVERIFY(form_->gridDays->isHidden());
        QCOMPARE(form_->calDays->firstDayOfWeek(), Qt::Sunday);

        // 1 January is index 0, and 31 December 2024, a leap year, is index 365.
        form_->SelectCalendarDay(QDate(2024, 1, 1));
        Wait();
        QCOMPARE(form_->EditDayList->text(), Path("first.lst"));
        QCOMPARE(Column(form_->DayListView, 0), QStringList{"元旦"});
        form_->SelectCalendarDay(QDate(2024, 12, 31));
        Wait();
        QCOMPARE(form_->EditDayList->text(), Path("last.lst"));
        QCOMPARE(Column(form_->DayListView, 0), (QStringList{"除夕", "守岁"}));
        // 1 March 2024 is index 60, which has no list, so both the name and the item view come out
        // empty; the test checks them without calling Wait().
        form_->SelectCalendarDay(QDate(2024, 3, 1));
        QCOMPARE(form_->EditDayList->text(), QString());
        QCOMPARE(form_->DayListView->rowCount(), 0);
    }

    // With no day clicked, the selection is the first row (index 0, Sunday), so the chosen list
    // goes there.
    void chooseBeforeAnyClickAssignsTheFirstDayAndDelClearsIt() {
        WriteDayList("monday.lst", {Bell("上课", 8)});
        fakes_.fileAnswers << Path("monday.lst");
        form_->ChooseDayList();
        Wait();
        QCOMPARE(form_->Document().EditedPeriodicList.at(0), Path("monday.lst"));
        QCOMPARE(form_->gridDays->item(0, 1)->text(), Path("monday.lst"));
        QCOMPARE(form_->EditDayList->text(), Path("monday.lst"));
        QCOMPARE(form_->DayListView->rowCount(), 1);
        QVERIFY(fakes_.asked.at(0).contains("Tessel List (*.lst)"));

        // Del clears the day in the document and the grid, and empties the item view.
        form_->btnDel->click();
        QCOMPARE(form_->Document().EditedPeriodicList.at(0), QString());
        QCOMPARE(form_->gridDays->item(0, 1)->text(), QString());
        QCOMPARE(form_->DayListView->rowCount(), 0);
    }

    void aDayListThatCannotBeReadIsNotAssigned() {
        QFile damaged(Path("damaged.lst"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // 700 bytes is not a whole number of 600-byte items; the message must name both the file
        // and this size.
        damaged.write(QByteArray(700, 'x'));
        damaged.close();
        // Row 3 is Wednesday in the Sunday-first week grid.
        form_->SelectGridDay(3);
        fakes_.fileAnswers << Path("damaged.lst");
        // The file dialog reached through this button takes the queued answer.
        form_->btnList->click();
        Wait();
        QCOMPARE(fakes_.messages.size(), 1);
        QVERIFY(fakes_.messages.at(0).contains("damaged.lst") && fakes_.messages.at(0).contains("700"));
        // The refused list leaves all seven days unassigned.
        QCOMPARE(form_->Document().EditedPeriodicList, PeriodicList(7));
    }

    void aChangeOfKindEmptiesTheListAndKeepsAStaleDayWithoutEffect() {
        // Index 1 is the month kind, which has 31 rows.
        form_->cboType->setCurrentIndex(1);
        // Day 19 exists only in the month list, so it becomes stale after the switch to a week.
        form_->SelectGridDay(19);
        fakes_.fileAnswers << WriteDayList("d.lst", {});
        form_->ChooseDayList();
        Wait();
        QCOMPARE(form_->Document().EditedPeriodicList.at(19), Path("d.lst"));

        // No yes/no answer is queued, yet the change still goes through and empties the list.
        form_->cboType->setCurrentIndex(0);
        QCOMPARE(form_->Document().EditedPeriodicList, PeriodicList(7));
        QCOMPARE(form_->gridDays->rowCount(), 7);
        fakes_.fileAnswers << Path("d.lst");
        // The selection still points at row 19, which a week list lacks, so neither choosing nor
        // clearing opens a dialog or changes the document.
        form_->ChooseDayList();
        form_->ClearDay();
        QCOMPARE(fakes_.asked.size(), 1);  // "..." asked nothing
        QCOMPARE(form_->Document().EditedPeriodicList, PeriodicList(7));
        // This answer was never taken, because choosing did nothing.
        fakes_.fileAnswers.clear();
    }

    // A kind change with assigned days asks first; refusing keeps everything, and accepting
    // empties the list in the new kind.
    void aChangeOfKindAsksBeforeItDiscardsTheDays() {
        // Nothing assigned: nothing to lose, nothing asked.
        form_->cboType->setCurrentIndex(1);
        QVERIFY(fakes_.questions.isEmpty());
        QCOMPARE(form_->gridDays->rowCount(), 31);

        form_->SelectGridDay(4);
        fakes_.fileAnswers << WriteDayList("d.lst", {});
        form_->ChooseDayList();
        Wait();
        // 否: the kind, the grid and the days stay as they were.
        fakes_.yesNoAnswers << false;
        form_->cboType->setCurrentIndex(2);
        QCOMPARE(fakes_.questions.size(), 1);
        QVERIFY(fakes_.questions.at(0).contains("清除"));
        // Refusing puts the selector back on the month kind.
        QCOMPARE(form_->cboType->currentIndex(), 1);
        QCOMPARE(form_->Document().Kind, PeriodKind::Month);
        QCOMPARE(form_->Document().EditedPeriodicList.at(4), Path("d.lst"));
        QCOMPARE(form_->gridDays->item(4, 1)->text(), Path("d.lst"));
        QVERIFY(form_->calDays->isHidden());
        // 是: the new kind, empty.
        fakes_.yesNoAnswers << true;
        form_->cboType->setCurrentIndex(0);
        QCOMPARE(fakes_.questions.size(), 2);
        QCOMPARE(form_->Document().EditedPeriodicList, PeriodicList(7));
        QCOMPARE(form_->gridDays->rowCount(), 7);
    }

    // The platform's question: 是 and 否, 否 what Enter and Escape give.
    void theQuestionOffersYesAndNo() {
        // Uses the real platform dialogs, not the fakes.
        const EditorDialogs platform = EditorDialogs::Platform();
        for (const bool yes : {true, false}) {
            QStringList buttons;
            // The zero-delay timer fires once the message box's modal loop is running, so the box
            // is the active modal widget; it checks the box, then clicks the button under test.
            QTimer::singleShot(0, this, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                for (QAbstractButton* button : box->buttons()) buttons << button->text();
                QCOMPARE(box->defaultButton()->text(), QString("否"));
                QCOMPARE(box->escapeButton()->text(), QString("否"));
                QCOMPARE(box->text(), QString("继续？"));
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == (yes ? "是" : "否")) button->click();
            });
            // askYesNo blocks in the box's modal loop until the timer's click returns an answer.
            QCOMPARE(platform.askYesNo(form_.get(), "继续？"), yes);
            // The order of the buttons depends on the platform style, so they are sorted before
            // the comparison.
            buttons.sort();
            QCOMPARE(buttons, QStringList({"否", "是"}));
        }
    }

    void theYearCalendarMarksTheDaysThatHaveAList() {
        WriteDayList("d.lst", {Bell("上课", 8)});
        PeriodicList lines(366);
        lines[0] = Path("d.lst");   // 1 January
        lines[59] = Path("d.lst");  // 29 February in a leap year, 1 March otherwise
        WritePeriodicList(Path("year.lsm"), lines);
        OpenFile(Path("year.lsm"));
        // A day counts as marked when its text format is bold.
        const auto marked = [&](const QDate& day) { return form_->calDays->dateTextFormat(day).fontWeight() == QFont::Bold; };
        // Marks are checked one calendar page at a time.
        form_->calDays->setCurrentPage(2024, 1);
        QVERIFY(marked(QDate(2024, 1, 1)));
        QVERIFY(!marked(QDate(2024, 1, 2)));
        form_->calDays->setCurrentPage(2024, 2);
        QVERIFY(marked(QDate(2024, 2, 29)));
        QVERIFY(!marked(QDate(2024, 3, 1)));
        // 2025 is not a leap year, so index 59 falls on 1 March.
        form_->calDays->setCurrentPage(2025, 3);
        QVERIFY(marked(QDate(2025, 3, 1)));
        QVERIFY(!marked(QDate(2025, 3, 2)));
        // A mark follows what "..." and "Del" do.
        form_->SelectCalendarDay(QDate(2025, 3, 2));
        Wait();
        fakes_.fileAnswers << Path("d.lst");
        form_->ChooseDayList();
        Wait();
        QVERIFY(marked(QDate(2025, 3, 2)));
        form_->SelectCalendarDay(QDate(2025, 3, 1));
        Wait();
        form_->ClearDay();
        QVERIFY(!marked(QDate(2025, 3, 1)));
        QVERIFY(marked(QDate(2025, 3, 2)));
        // A week list has no calendar marks left behind.
        form_->NewPeriodicList();
        form_->cboType->setCurrentIndex(0);
        QVERIFY(form_->calDays->dateTextFormat().isEmpty());
    }

    void closingAndReopeningGivesAnEmptyUnnamedList() {
        form_->NewDayList();
        itemAnswers_ << Bell("上课", 8);
        form_->Insert(KindFile);
        SaveAnswering(Path("kept"));
        // Closing and showing again resets the window to an empty, unnamed list, so the next Save
        // asks for a name and leaves kept.lst as it was.
        form_->close();
        form_->show();
        QCOMPARE(form_->ListView->rowCount(), 0);
        QVERIFY(form_->Document().EditedDayList.Items.empty());
        const int asked = fakes_.asked.size();
        form_->MainTab->setCurrentWidget(form_->sheetDay);
        form_->Save();  // asks for a name; cancelled
        QCOMPARE(fakes_.asked.size(), asked + 1);
        QCOMPARE(QFileInfo(Path("kept.lst")).size(), qint64(600));
    }

    void insertEditAndDeleteWorkOnTheSelectedRow() {
        form_->NewDayList();
        // The third answer, nullopt, cancels the third insert.
        itemAnswers_ << Bell("上课", 8) << Bell("下课", 9) << std::nullopt;
        form_->Insert(KindFile);
        form_->Insert(KindDevice);
        form_->Insert(KindFolder);  // cancelled
        QCOMPARE(Column(form_->ListView, 0), (QStringList{"上课", "下课"}));
        QCOMPARE(Column(form_->ListView, 1), (QStringList{"08:00:00", "09:00:00"}));

        // With no row selected, both Edit and Delete leave the list as it was.
        form_->Edit();  // nothing selected
        form_->Delete();
        QCOMPARE(form_->ListView->rowCount(), 2);

        form_->ListView->selectRow(1);
        itemAnswers_ << Bell("放学", 17);
        form_->Edit();
        // Edit opens the item editor in edit mode.
        QCOMPARE(itemEditModes_.last(), true);
        QCOMPARE(Column(form_->ListView, 0), (QStringList{"上课", "放学"}));
        // The edited row keeps KindDevice, the kind it was inserted with.
        QCOMPARE(form_->Document().EditedDayList.Items[1].Kind, uint8_t(KindDevice));

        form_->ListView->selectRow(0);
        form_->Delete();
        QCOMPARE(Column(form_->ListView, 0), QStringList{"放学"});
        QCOMPARE(form_->Document().EditedDayList.Items.size(), size_t(1));
    }

    // Over the accessibility bus the window's buttons can be pressed while its own modal dialog
    // is up, which no mouse or keyboard can do. Such a press must do nothing: above all it must
    // not change the list the dialog's answer is about to go into.
    void buttonsPressedWhileADialogIsUpDoNothing() {
        form_->NewDayList();
        itemAnswers_ << Bell("上课", 8);
        form_->Insert(KindFile);
        // whileUp also runs for any dialog that a pressed button opens; the depth counter limits
        // the presses to the outermost dialog.
        int depth = 0;
        QStringList pressed;
        fakes_.whileUp = [&] {
            if (depth++ == 0) {
                // Every push button of the window and every menu action is fired while the dialog
                // is up.
                for (QPushButton* button : form_->findChildren<QPushButton*>()) {
                    pressed << button->text();
                    button->click();
                }
                for (QAction* action : form_->MainMenu->findChildren<QAction*>()) action->trigger();
            }
            --depth;
        };
        struct Case {
            const char* what;
            std::function<void()> open;
        };
        const Case cases[] = {
            {"the item editor of 编辑", [&] {
                 form_->ListView->selectRow(0);
                 itemAnswers_ << Bell("改", 10);
                 form_->Edit();
             }},
            {"the item editor of 插入", [&] {
                 form_->ListView->selectRow(0);
                 itemAnswers_ << Bell("加", 11);
                 form_->Insert(KindFile);
             }},
            {"the file dialog of 打开", [&] {
                 form_->ListView->selectRow(0);
                 form_->Open();
             }},
            {"the file dialog of 保存", [&] {
                 form_->ListView->selectRow(0);
                 form_->Save();
             }},
        };
        // The expected rows change from case to case: the edit replaces row 0, and the insert adds
        // a row after it.
        QStringList expected{"上课"};
        for (const Case& c : cases) {
            const qsizetype asked = fakes_.asked.size();
            const qsizetype edits = itemEditModes_.size();
            c.open();
            Wait();
            // A non-empty pressed list shows whileUp really ran while this case's dialog was up.
            QVERIFY2(!pressed.isEmpty(), c.what);
            pressed.clear();
            // Only the dialog of the case itself was shown.
            QVERIFY2(fakes_.asked.size() + itemEditModes_.size() == asked + edits + 1, c.what);
            if (QString(c.what).contains("编辑")) expected = {"改"};
            if (QString(c.what).contains("插入")) expected << "加";
            QCOMPARE(Column(form_->ListView, 0), expected);
            QCOMPARE(form_->Document().EditedDayList.Items.size(), size_t(expected.size()));
            // Any close action that was triggered did not close the window.
            QVERIFY2(form_->isVisible(), c.what);
        }
        // Cleared so that later dialogs in this test press nothing.
        fakes_.whileUp = nullptr;
        // Afterwards the buttons work again.
        form_->ListView->selectRow(0);
        form_->Delete();
        QCOMPARE(Column(form_->ListView, 0), QStringList{"加"});
    }

    void aFailedOpenLeavesTheListAndNameAsShown() {
        form_->NewDayList();
        itemAnswers_ << Bell("上课", 8);
        form_->Insert(KindFile);
        SaveAnswering(Path("mine.lst"));
        QFile damaged(Path("damaged.lst"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // 1000 bytes is not a whole number of 600-byte items.
        damaged.write(QByteArray(1000, 'x'));
        damaged.close();

        OpenFile(Path("damaged.lst"));
        QCOMPARE(fakes_.messages.size(), 1);
        QVERIFY(fakes_.messages.at(0).contains("文件已损坏"));
        QCOMPARE(Column(form_->ListView, 0), QStringList{"上课"});
        // After the failed open the name is still mine.lst, so Save writes there without asking,
        // and the damaged file is left untouched.
        form_->Save();
        Wait();
        QCOMPARE(QFileInfo(Path("mine.lst")).size(), qint64(600));
        QCOMPARE(ReadAll(Path("damaged.lst")), QByteArray(1000, 'x'));

        // A missing file shows a second message and keeps the current name.
        OpenFile(Path("missing.lsm"));
        QCOMPARE(fakes_.messages.size(), 2);
        QCOMPARE(form_->Document().CurrentFileName, Path("mine.lst"));
    }

    void theStatusLineNamesTheChannelsThatUseTheSavedFile() {
        // The first channel names mon.lst in its second field and the second names week.lsm in its
        // third; only the first uses the saved file.
        channels_ = {{"教学楼", Path("mon.lst"), "", {}}, {"操场", "", Path("week.lsm"), {}}};
        form_->NewDayList();
        SaveAnswering(Path("mon.lst"));
        QVERIFY2(form_->StatusLine->text().contains("音源 教学楼 使用此文件"), qPrintable(form_->StatusLine->text()));
        QVERIFY(!form_->StatusLine->text().contains("操场"));
    }

    // A 12-line file is neither a week, a month nor a year list, yet it opens with 12 rows and
    // saves back byte for byte.
    void anOddPeriodicFileIsSavedWithItsOwnLines() {
        PeriodicList lines(12);
        lines[11] = Path("twelve.lst");
        WritePeriodicList(Path("odd.lsm"), lines);
        const QByteArray before = ReadAll(Path("odd.lsm"));
        OpenFile(Path("odd.lsm"));
        QCOMPARE(form_->gridDays->rowCount(), 12);
        QCOMPARE(Column(form_->gridDays, 0).last(), QString("12号"));
        form_->Save();
        Wait();
        QCOMPARE(ReadAll(Path("odd.lsm")), before);
    }
};

// A QApplication is needed because the tests create widgets; qExec runs the private slots in
// order, calling init and cleanup around each one.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ListEditorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "list_editor_test.moc"

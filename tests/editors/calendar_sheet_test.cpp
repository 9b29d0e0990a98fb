// The list editor's tab "校历" offscreen: the rules table and the year view of the school year,
// edits through a fake rule dialog saved atomically with comments and unreadable lines kept, a
// file that cannot be read never written over, and the real rule dialog's checks.
#include "editors/CalendarSheet.h"
#include "EditorTestSupport.h"
#include "SchoolYear.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace tessora;
using namespace tessora::test;

namespace {

// Collects the text of every column of one row; every cell of that row must hold an item.
QStringList Row(const QTableWidget* table, int row) {
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c) texts << table->item(row, c)->text();
    return texts;
}

// The year view has one row per month and one column per day of month, so the 1-based month and
// day are shifted to 0-based indexes.
QColor DayColour(const TCalendarSheet& sheet, int month, int day) {
    return sheet.YearView->item(month - 1, day - 1)->background().color();
}

}  // namespace

// Each test starts from a fresh SchoolYearFolder, whose calendar file and list folder the sheet
// loads. The real rule dialog is replaced by editRule, which records each rule it is shown and
// answers from answers_.
class CalendarSheetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SchoolYearFolder> year_;
    SystemSettings settings_;
    QList<std::optional<CalendarRule>> answers_;  // what the fake rule dialog confirms, in turn
    // Every rule the fake dialog was opened with, in order, so a test can check which rule an edit
    // started from.
    QList<CalendarRule> asked_;
    std::unique_ptr<TCalendarSheet> sheet_;

    // Points the sheet at the year's folders, loads it, and waits until Busy clears, because Load
    // finishes asynchronously.
    void Open() {
        CalendarSheetServices services;
        services.stationFolder = year_->Path();
        // Three channel titles, so the channel box lists indexes 0 to 2, each as index and title.
        services.channelTitles = [] { return QStringList{"教学楼", "操场", "宿舍"}; };
        services.editRule = [this](QWidget*, const CalendarRule& rule, const QStringList&, const QStringList&) {
            asked_ << rule;
            // An empty queue stands for a cancelled dialog.
            return answers_.isEmpty() ? std::nullopt : answers_.takeFirst();
        };
        settings_.ListDirectory = year_->ListFolder();
        sheet_ = std::make_unique<TCalendarSheet>(settings_, services);
        sheet_->Load();
        QVERIFY(WaitUntil([&] { return !sheet_->Busy(); }));
    }

private slots:
    // answers_ and asked_ are cleared because the same test object runs every test function.
    void init() {
        year_ = std::make_unique<SchoolYearFolder>();
        answers_.clear();
        asked_.clear();
    }
    // The sheet is destroyed after each test, so every Open builds a new one.
    void cleanup() { sheet_.reset(); }

    void showsTheRulesAndEachDaysRuleInTheYear() {
        Open();
        // The fixture calendar holds five rules: row 0 is the autumn term and row 2 a one-off
        // make-up day.
        QCOMPARE(sheet_->RuleTable->rowCount(), 5);
        QCOMPARE(Row(sheet_->RuleTable, 0), (QStringList{"term", "2026-09-01", "2027-01-22", "全部", "term.lst", "秋季学期"}));
        QCOMPARE(Row(sheet_->RuleTable, 2), (QStringList{"oneoff", "2026-10-04", "2026-10-04", "全部", "term.lst", "调休上课"}));
        QCOMPARE(Row(sheet_->RuleTable, 1)[4], QString("静音"));
        QCOMPARE(Row(sheet_->RuleTable, 3)[3], QString("0,1"));
        QCOMPARE(sheet_->ChannelBox->itemText(2), QString("2 宿舍"));

        // Day colours depend on the chosen year and channel; channel index 0 is the first channel.
        sheet_->YearBox->setCurrentText("2026");
        sheet_->ChannelBox->setCurrentIndex(0);
        // Days under no rule stay white, and RuleColor(n) is the colour of rule row n.
        QCOMPARE(DayColour(*sheet_, 8, 31), QColor(Qt::white));
        QCOMPARE(DayColour(*sheet_, 9, 1), TCalendarSheet::RuleColor(0));
        QCOMPARE(DayColour(*sheet_, 10, 1), TCalendarSheet::RuleColor(1));
        QCOMPARE(DayColour(*sheet_, 10, 4), TCalendarSheet::RuleColor(2));  // the make-up day shows inside the holiday
        QCOMPARE(DayColour(*sheet_, 10, 7), TCalendarSheet::RuleColor(1));
        QCOMPARE(DayColour(*sheet_, 10, 8), TCalendarSheet::RuleColor(0));
        QCOMPARE(sheet_->Legend->count(), 4);  // no rule, the term, the holiday, the make-up day
        QVERIFY(sheet_->Legend->item(2)->text().contains("国庆节"));

        sheet_->YearBox->setCurrentText("2027");
        // January 11, 2027 falls in the exam rule of row 3, which covers only channels 0 and 1. On
        // channel 2 the term's colour shows instead.
        QCOMPARE(DayColour(*sheet_, 1, 11), TCalendarSheet::RuleColor(3));
        sheet_->ChannelBox->setCurrentIndex(2);  // no exams on channel 2
        QCOMPARE(DayColour(*sheet_, 1, 11), TCalendarSheet::RuleColor(0));
        sheet_->YearBox->setCurrentText("2028");
        // 2028 is a leap year, so February 29 exists and carries rule 4.
        QCOMPARE(DayColour(*sheet_, 2, 29), TCalendarSheet::RuleColor(4));
        QCOMPARE(DayColour(*sheet_, 2, 30), QColor(90, 90, 90));  // no such day
    }

    // The rule dialog runs an event loop of its own: whatever else reaches the sheet meanwhile
    // (a button pressed through the accessibility bus) waits, so the edit lands on its own rule.
    void operationsWhileTheRuleDialogIsUpDoNothing() {
        // Open sets settings_.ListDirectory, which the second sheet built below reuses.
        Open();
        CalendarSheetServices services;
        services.stationFolder = year_->Path();
        services.channelTitles = [] { return QStringList{"教学楼", "操场", "宿舍"}; };
        // While the dialog is up, this callback deletes, adds and saves through the sheet. The
        // sheet must ignore all three so that only the edited rule changes.
        services.editRule = [this](QWidget*, const CalendarRule& rule, const QStringList&, const QStringList&) {
            sheet_->DeleteRule();
            sheet_->AddRule();
            sheet_->Save();
            CalendarRule changed = rule;
            changed.Label = "改过";
            return std::optional<CalendarRule>(changed);
        };
        sheet_ = std::make_unique<TCalendarSheet>(settings_, services);
        sheet_->Load();
        QVERIFY(WaitUntil([&] { return !sheet_->Busy(); }));
        // Row 3 is the exam rule. Afterwards there are still five rows and row 2 keeps its label,
        // so none of the nested calls took effect.
        sheet_->RuleTable->selectRow(3);
        sheet_->EditRule();
        // The nested Save started nothing, so the sheet is not busy.
        QVERIFY(!sheet_->Busy());
        QCOMPARE(sheet_->RuleTable->rowCount(), 5);
        QCOMPARE(Row(sheet_->RuleTable, 3)[5], QString("改过"));
        QCOMPARE(Row(sheet_->RuleTable, 2)[5], QString("调休上课"));
    }

    void editsAreSavedAtomicallyKeepingCommentsAndUnreadableLines() {
        // Of the two appended rules only the sports day can be read: February 30 does not exist.
        // The status therefore names that line, and the table shows six rows.
        year_->dir.Write("calendar.txt", kSchoolYearCalendar + "# UID spring@district\nholiday\t2027-02-30\t\t*\t-silent-\t春节\n"
                                                                "# UID sports@district\noneoff\t2026-11-05\t\t*\t-silent-\t运动会\n");
        Open();
        QVERIFY(sheet_->Status->text().contains("第9行"));
        QCOMPARE(sheet_->RuleTable->rowCount(), 6);

        // The exam rule in row 3 is extended to January 16 and to all three channels.
        CalendarRule exam = sheet_->Document().Rules()[3];
        exam.To = QDate(2027, 1, 16);
        exam.Channels = {0, 1, 2};
        answers_ << exam;
        sheet_->RuleTable->selectRow(3);
        sheet_->EditRule();
        // The dialog was opened once, with the stored exam rule.
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_[0].Label, QString("期末考试"));

        CalendarRule makeup;
        makeup.Kind = "oneoff";
        makeup.From = makeup.To = QDate(2026, 10, 5);
        makeup.Channels = {2};
        makeup.TargetText = "term.lst";
        makeup.Target = CalendarTarget::List;
        makeup.Label = "补课";
        // The first AddRule gets a confirmed new rule, and the second gets a cancel.
        answers_ << makeup << std::nullopt;
        sheet_->AddRule();
        sheet_->AddRule();  // cancelled: nothing added
        // Six rows plus the one added rule.
        QCOMPARE(sheet_->RuleTable->rowCount(), 7);

        sheet_->RuleTable->selectRow(5);  // the sports day, with its import comment
        sheet_->DeleteRule();
        QCOMPARE(sheet_->RuleTable->rowCount(), 6);

        sheet_->Save();
        QVERIFY(WaitUntil([&] { return !sheet_->Busy(); }));
        QVERIFY2(sheet_->Status->text().startsWith("已保存"), qPrintable(sheet_->Status->text()));
        const QByteArray saved = year_->dir.Read("calendar.txt");
        // The expected file is the fixture with only the exam line changed. The unreadable spring
        // line and its comment are kept verbatim, the sports day and its comment are gone, and the
        // new rule is appended with an empty end date because it starts and ends on the same day.
        QCOMPARE(QString::fromUtf8(saved), QString::fromUtf8(kSchoolYearCalendar)
                                               .replace("exam\t2027-01-11\t2027-01-15\t0,1", "exam\t2027-01-11\t2027-01-16\t0,1,2") +
                                               "# UID spring@district\nholiday\t2027-02-30\t\t*\t-silent-\t春节\n"
                                               "oneoff\t2026-10-05\t\t2\tterm.lst\t补课\n");
        // Saving clears the modified flag.
        QVERIFY(!sheet_->Document().Modified());
        // No temporary file is left beside it.
        QCOMPARE(QDir(year_->Path()).entryList({"calendar*"}, QDir::Files | QDir::Hidden), QStringList{"calendar.txt"});
    }

    void aFileThatCannotBeReadIsNeverWrittenOver() {
        // A folder named calendar.txt exists, so the calendar cannot be read as a file.
        QFile::remove(year_->Path("calendar.txt"));
        year_->dir.MakeFolder("calendar.txt");
        Open();
        QVERIFY(!sheet_->LoadError().isEmpty());
        QVERIFY2(sheet_->Status->text().contains("此文件不会被改写"), qPrintable(sheet_->Status->text()));
        // Editing and saving are disabled. Calling AddRule or Save directly still neither opens
        // the dialog nor starts a save.
        QVERIFY(!sheet_->AddButton->isEnabled());
        QVERIFY(!sheet_->SaveButton->isEnabled());
        answers_ << CalendarRule{};
        sheet_->AddRule();
        QVERIFY(asked_.isEmpty());
        sheet_->Save();
        QVERIFY(!sheet_->Busy());
        // The folder is still in place, so nothing was written over it.
        QVERIFY(QFileInfo(year_->Path("calendar.txt")).isDir());
    }

    void noCalendarFileIsAnEmptyCalendarToStart() {
        // A missing file, unlike an unreadable one, loads as an empty calendar that can be saved.
        QFile::remove(year_->Path("calendar.txt"));
        Open();
        QCOMPARE(sheet_->RuleTable->rowCount(), 0);
        QVERIFY(sheet_->LoadError().isEmpty());
        QVERIFY(sheet_->SaveButton->isEnabled());
    }

    void theRuleDialogRefusesAnEndBeforeTheStart() {
        CalendarRule rule;
        rule.Kind = "holiday";
        rule.From = rule.To = QDate(2026, 10, 1);
        rule.AllChannels = true;
        rule.Target = CalendarTarget::Silent;
        rule.TargetText = kSilentTarget;
        QString shownProblem;
        // AskCalendarRule blocks in its own modal loop, so the steps are queued to run once the
        // dialog is up.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            const auto dates = dialog->findChildren<QDateEdit*>();
            // The second date edit is the end date. An end one day before the start must be
            // refused, with the reason shown in a label and the dialog left open.
            dates[1]->setDate(QDate(2026, 9, 30));
            auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            ok->click();
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->text().contains("结束日期")) shownProblem = label->text();
            dates[1]->setDate(QDate(2026, 10, 7));
            // The second combo box is the target; choosing a list file changes the target from
            // Silent to List.
            auto* target = dialog->findChildren<QComboBox*>()[1];
            target->setCurrentIndex(target->findText("期末考试.lst"));
            ok->click();
        });
        // The list files and channel labels are passed in. Only the second OK click should close
        // the dialog and return an answer.
        const auto answer = AskCalendarRule(nullptr, rule, {"term.lst", "期末考试.lst"}, {"0 教学楼", "1 操场"});
        QCOMPARE(shownProblem, QString("结束日期早于开始日期"));
        QVERIFY(answer);
        QCOMPARE(answer->To, QDate(2026, 10, 7));
        QCOMPARE(answer->TargetText, QString("期末考试.lst"));
        QVERIFY(answer->Target == CalendarTarget::List);
    }
};

QTEST_MAIN(CalendarSheetTest)
#include "calendar_sheet_test.moc"

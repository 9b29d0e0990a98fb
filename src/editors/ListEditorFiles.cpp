// The list editor's work on files: opening a list, saving it, previewing and choosing a day's
// list. Every read and write runs off the GUI thread while the window waits.
#include "editors/ListEditor.h"

#include "base/OffGuiThread.h"
#include "editors/DayListTable.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableWidget>

namespace tessora {

namespace {

const QString kListTitleOpen = QStringLiteral("打开列表");
const QString kListTitleSave = QStringLiteral("保存列表");
const QString kOpenFilter = QStringLiteral("Tessel List (*.lst *.lsm)");
const QString kDayListFilter = QStringLiteral("Tessel List (*.lst)");
const QString kSaveDayFilter = QStringLiteral("日列表 (*.lst)");
const QString kSavePeriodicFilter = QStringLiteral("周期列表 (*.lsm)");

// The text shown when a file cannot be read: the file's Path and the Error the read reported.
// Opening, previewing and choosing a day list all show it.
QString CannotOpenText(const OpenedList& opened) { return QString("无法打开 %1：%2").arg(opened.Path, opened.Error); }

}  // namespace

// The GUI thread marks the window busy and notes showing_ before the work starts. When the answer
// comes back, it is handed to `done` only if showing_ still has that value. If the window was
// closed and shown again meanwhile, the answer is dropped without touching the controls.
template <typename Work, typename Done>
void TFormList::RunFileTask(Work work, Done done) {
    SetBusy(true);
    const int showing = showing_;
    RunOffGuiThread(this, std::move(work), [this, showing, done = std::move(done)](auto answer) {
        if (showing != showing_) return;  // the window was closed meanwhile: nothing to show it in
        SetBusy(false);
        done(answer.Take());
    });
}

void TFormList::Open() {
    // Pressed while one of the window's dialogs is up (for example over the accessibility bus),
    // the operation does nothing.
    if (DialogUp()) return;
    const QString path =
        WhileDialogUp([&] { return services_.dialogs.chooseOpenFile(this, kListTitleOpen, settings_.ListDirectory, kOpenFilter); });
    // An empty path is a cancelled dialog.
    if (path.isEmpty()) return;
    // If the read gives back no OpenedList, nothing on screen changes.
    RunFileTask([path] { return ReadListFile(path); }, [this](const std::optional<OpenedList>& opened) {
        if (opened) ShowOpened(*opened);
    });
}

void TFormList::ShowOpened(const OpenedList& opened) {
    // A file that could not be read whole changes nothing: the list shown is still the list held.
    if (!document_.TakeOpened(opened)) {
        Message(CannotOpenText(opened));
        return;
    }
    // A day list fills the day table. A periodic list sets the type box to the document's Kind,
    // with the box's signals blocked so this setting reports no change. The box is then disabled,
    // so the opened list's kind stays fixed.
    if (opened.Tab == EditorTab::Day) {
        FillDayListView();
        ShowOnlyTab(sheetDay);
    } else {
        const QSignalBlocker quiet(cboType);
        cboType->setCurrentIndex(static_cast<int>(document_.Kind));
        cboType->setEnabled(false);
        ShowDays();
        ShowOnlyTab(sheetMultiDay);
    }
    StatusLine->setText(QString("已打开：%1").arg(opened.Path));
}

void TFormList::Save() {
    if (DialogUp()) return;
    // On the calendar tab, Save writes the calendar through its sheet, not a list.
    if (MainTab->currentWidget() == sheetCalendar) return sheetCalendar->Save();
    const EditorTab tab = ActiveTab();
    QString name = document_.NameFor(tab);
    // A list that has no name yet asks for one. The filter and folder are kept in saveFilter_ and
    // saveFolder_, and SaveAs offers them again later.
    if (name.isEmpty()) {
        saveFilter_ = tab == EditorTab::Periodic ? kSavePeriodicFilter : kSaveDayFilter;
        saveFolder_ = settings_.ListDirectory;
        name = WhileDialogUp([&] { return services_.dialogs.chooseSaveFile(this, kListTitleSave, saveFolder_, saveFilter_); });
        if (name.isEmpty()) return;
    }
    WriteList(document_.Save(tab, name));
}

// SaveAs offers the filter and folder that Save last set. Before any Save asked for a name, both
// are empty strings.
void TFormList::SaveAs() {
    if (DialogUp()) return;
    const QString name =
        WhileDialogUp([&] { return services_.dialogs.chooseSaveFile(this, kListTitleSave, saveFolder_, saveFilter_); });
    if (name.isEmpty()) return;
    // The list of the tab in view is written: on the periodic tab, the periodic list.
    WriteList(document_.SaveAs(ActiveTab(), name));
}

void TFormList::WriteList(const ListFileToWrite& file) {
    // The path is copied out now, so the callback can name the file in its error message or in the
    // note after saving.
    const QString path = file.Path;
    RunFileTask([file] { return WriteListFile(file); }, [this, path](const QString& error) {
        if (!error.isEmpty()) {
            Message(QString("无法保存 %1：%2").arg(path, error));
            return;
        }
        // The note after a save gets the channels from channelUses when that service is set.
        // Otherwise it gets an empty list.
        StatusLine->setText(SavedListNote(path, services_.channelUses ? services_.channelUses() : std::vector<ChannelListUse>{}));
    });
}

void TFormList::ShowDayListPreview(const QString& path) {
    RunFileTask([path] { return ReadDayListFile(path); }, [this](const OpenedList& opened) {
        if (!opened.Error.isEmpty()) {
            // A preview that cannot be read leaves the table empty rather than showing the
            // previous day's rows.
            ClearRows(DayListView);
            Message(CannotOpenText(opened));
            return;
        }
        FillRows(DayListView, opened.DayList);
    });
}

void TFormList::ChooseDayList() {
    if (DialogUp()) return;
    // Does nothing when SelectedDay is not a day of the document.
    if (!document_.IsDay(document_.SelectedDay)) return;
    const QString path =
        WhileDialogUp([&] { return services_.dialogs.chooseOpenFile(this, kListTitleOpen, settings_.ListDirectory, kDayListFilter); });
    if (path.isEmpty()) return;
    // The day is noted before reading and written back into SelectedDay before assigning. That way
    // the list goes to the day that was selected when the dialog closed.
    const qsizetype day = document_.SelectedDay;
    RunFileTask([path] { return ReadDayListFile(path); }, [this, path, day](const OpenedList& opened) {
        // A day list that cannot be read is not assigned.
        if (!opened.Error.isEmpty()) {
            Message(CannotOpenText(opened));
            return;
        }
        document_.SelectedDay = day;
        document_.AssignSelectedDay(path);
        EditDayList->setText(path);
        FillRows(DayListView, opened.DayList);
        // The grid's row is updated only for lists shown in the grid (not on the calendar), and
        // only if that row exists.
        if (!document_.UsesCalendar() && day < gridDays->rowCount()) gridDays->item(static_cast<int>(day), 1)->setText(path);
        MarkCalendarDays();
    });
}

// Only the tabs and the menu are disabled, not the whole dialog.
void TFormList::SetBusy(bool busy) {
    busy_ = busy;
    MainTab->setEnabled(!busy);
    MainMenu->setEnabled(!busy);
}

}  // namespace tessora

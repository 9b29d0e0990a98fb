// The list editor's window: its tabs, menus and buttons, the day grid and calendar of a periodic
// list, and the items of a day list. Reading and writing list files is in ListEditorFiles.cpp.
#include "editors/ListEditor.h"

#include "editors/DayListTable.h"
#include "editors/ItemEditor.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCharFormat>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tessora {

namespace {

// The starting value of saveFilter_.
const QString kInitialSaveFilter = QStringLiteral("Tessel list (*.lst);;所有文件 (*)");
// Asked by ChangeKind when any day of the periodic list has a list assigned.
const QString kDiscardDaysQuestion = QStringLiteral("更改列表类型将清除所有日期已选的节目列表。是否继续？");

}  // namespace

TFormList::TFormList(const SystemSettings& settings, ListEditorServices services, QWidget* parent)
    : QDialog(parent), settings_(settings), services_(std::move(services)) {
    setWindowTitle("节目编排");
    MainTab = new QTabWidget;
    sheetDay = BuildDaySheet();
    sheetMultiDay = BuildPeriodicSheet();
    MainTab->addTab(sheetDay, "日列表");
    MainTab->addTab(sheetMultiDay, "周期列表");
    sheetCalendar = new TCalendarSheet(settings_, services_.calendar);
    MainTab->addTab(sheetCalendar, "校历");
    // The editor opens on the periodic sheet; FormShow takes the period kind from cboType.
    MainTab->setCurrentWidget(sheetMultiDay);
    StatusLine = new QLabel;
    StatusLine->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    // BuildMenus must run before setMenuBar, because MainMenu is null until it does.
    BuildMenus();
    layout->setMenuBar(MainMenu);
    layout->addWidget(MainTab);
    layout->addWidget(StatusLine);
    saveFilter_ = kInitialSaveFilter;
    resize(1180, 660);
}

void TFormList::BuildMenus() {
    MainMenu = new QMenuBar(this);
    QMenu* file = MainMenu->addMenu("文件");
    QMenu* create = file->addMenu("新建(&N)");
    // Menu items and sheet buttons call the same slots, and each slot checks DialogUp itself.
    connect(create->addAction("日列表"), &QAction::triggered, this, &TFormList::NewDayList);
    connect(create->addAction("其他列表"), &QAction::triggered, this, &TFormList::NewPeriodicList);
    connect(file->addAction("打开(&O)"), &QAction::triggered, this, &TFormList::Open);
    connect(file->addAction("保存(&S)"), &QAction::triggered, this, &TFormList::Save);
    connect(file->addAction("另存为(&A)"), &QAction::triggered, this, &TFormList::SaveAs);
    file->addSeparator();
    // 退出 leaves the editor, as closing its window does.
    connect(file->addAction("退出"), &QAction::triggered, this, &QDialog::reject);
    QMenu* edit = MainMenu->addMenu("编辑");
    QMenu* insert = edit->addMenu("插入");
    // The main menu's 插入 offers file and folder; the day sheet's 插入 button also offers 外设.
    connect(insert->addAction("文件(&I)"), &QAction::triggered, this, [this] { Insert(KindFile); });
    connect(insert->addAction("目录"), &QAction::triggered, this, [this] { Insert(KindFolder); });
    connect(edit->addAction("删除(&D)"), &QAction::triggered, this, &TFormList::Delete);
    connect(edit->addAction("编辑(&E)"), &QAction::triggered, this, &TFormList::Edit);
    // There is no help text yet: the entry stays, disabled.
    MainMenu->addAction("帮助(&H)")->setEnabled(false);
}

QWidget* TFormList::BuildDaySheet() {
    auto* sheet = new QWidget;
    ListView = DayListTable();
    // Edit acts only on a row that is both current and selected.
    connect(ListView, &QTableWidget::cellDoubleClicked, this, [this] { Edit(); });
    auto* buttons = new QVBoxLayout;
    const auto addButton = [&](const QString& text, void (TFormList::*operation)()) {
        auto* button = new QPushButton(text);
        connect(button, &QPushButton::clicked, this, operation);
        buttons->addWidget(button);
    };
    addButton("打开(&O)", &TFormList::Open);
    addButton("保存(&S)", &TFormList::Save);
    addButton("删除(&D)", &TFormList::Delete);
    addButton("编辑(&E)", &TFormList::Edit);
    InsertButton = new QToolButton;
    InsertButton->setText("插入");
    // InstantPopup opens the menu on click; the button itself triggers nothing.
    InsertButton->setPopupMode(QToolButton::InstantPopup);
    InsertButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    InsertButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* insertMenu = new QMenu(InsertButton);
    connect(insertMenu->addAction("文件(&I)"), &QAction::triggered, this, [this] { Insert(KindFile); });
    connect(insertMenu->addAction("目录"), &QAction::triggered, this, [this] { Insert(KindFolder); });
    connect(insertMenu->addAction("外设"), &QAction::triggered, this, [this] { Insert(KindDevice); });
    InsertButton->setMenu(insertMenu);
    buttons->addWidget(InsertButton);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(sheet);
    layout->addWidget(ListView, 1);
    layout->addLayout(buttons);
    return sheet;
}

QWidget* TFormList::BuildPeriodicSheet() {
    auto* sheet = new QWidget;
    cboType = new QComboBox;
    cboType->addItems({"周列表", "月列表", "年列表"});
    // The combo index is cast straight to PeriodKind here and in FormShow, so the item order must
    // follow that enum.
    connect(cboType, &QComboBox::currentIndexChanged, this, &TFormList::ChangeKind);

    // Column 0 holds the day label and column 1 the list line assigned to that day.
    gridDays = new QTableWidget(0, 2);
    gridDays->setHorizontalHeaderLabels({QString(), QString()});
    gridDays->setColumnWidth(0, 64);
    gridDays->setColumnWidth(1, 295);
    gridDays->verticalHeader()->hide();
    gridDays->verticalHeader()->setDefaultSectionSize(kDayListRowHeight);
    gridDays->horizontalHeader()->setStretchLastSection(true);
    gridDays->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridDays->setSelectionMode(QAbstractItemView::SingleSelection);
    gridDays->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The minimum width is the two column widths plus 24.
    gridDays->setMinimumWidth(64 + 295 + 24);
    connect(gridDays, &QTableWidget::cellClicked, this, [this](int row) { SelectGridDay(row); });
    connect(gridDays, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        SelectGridDay(row);
        ChooseDayList();
    });

    calDays = new QCalendarWidget;
    calDays->setFirstDayOfWeek(Qt::Sunday);
    calDays->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Hidden until ShowDays finds a kind that uses the calendar.
    calDays->hide();
    connect(calDays, &QCalendarWidget::clicked, this, &TFormList::SelectCalendarDay);
    connect(calDays, &QCalendarWidget::activated, this, [this] { ChooseDayList(); });
    // Paging to another month re-marks its days.
    connect(calDays, &QCalendarWidget::currentPageChanged, this, &TFormList::MarkCalendarDays);

    DayListView = DayListTable();
    EditDayList = new QLineEdit;
    EditDayList->setReadOnly(true);
    btnList = new QPushButton("...");
    btnDel = new QPushButton("Del");
    btnList->setMaximumWidth(40);
    btnDel->setMaximumWidth(40);
    connect(btnList, &QPushButton::clicked, this, &TFormList::ChooseDayList);
    connect(btnDel, &QPushButton::clicked, this, &TFormList::ClearDay);

    auto* kind = new QHBoxLayout;
    kind->addWidget(new QLabel("选择节目周期"));
    kind->addWidget(cboType);
    kind->addStretch();
    auto* days = new QVBoxLayout;
    days->addLayout(kind);
    days->addWidget(gridDays, 1);
    days->addWidget(calDays);
    days->addStretch(0);
    auto* choice = new QHBoxLayout;
    choice->addWidget(new QLabel("请选择当日播放的节目列表"));
    choice->addWidget(EditDayList, 1);
    choice->addWidget(btnList);
    choice->addWidget(btnDel);
    auto* right = new QVBoxLayout;
    right->addWidget(DayListView, 1);
    right->addLayout(choice);
    auto* layout = new QHBoxLayout(sheet);
    layout->addLayout(days);
    layout->addLayout(right, 1);
    return sheet;
}

void TFormList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormClose resets shown_, so FormShow runs again each time the editor is shown after closing.
    if (!shown_) FormShow();
}

void TFormList::done(int result) {
    if (DialogUp()) return;  // closed under its own dialog: the dialog's answer still comes
    // FormClose runs before QDialog::done.
    FormClose();
    QDialog::done(result);
}

void TFormList::FormShow() {
    shown_ = true;
    // showing_ is incremented here and in FormClose.
    ++showing_;
    SetBusy(false);
    // The document's kind is taken from the combo before Show and ShowDays, so all three agree.
    document_.Kind = static_cast<PeriodKind>(cboType->currentIndex());
    document_.Show();
    ShowDays();
    ClearRows(ListView);
    StatusLine->clear();
}

void TFormList::FormClose() {
    document_.Close();
    shown_ = false;
    ++showing_;
}

void TFormList::NewDayList() {
    if (DialogUp()) return;
    ShowOnlyTab(sheetDay);
    // ShowOnlyTab hides the periodic sheet, leaving only the day sheet and the calendar tab.
    document_.NewDayList();
    ClearRows(ListView);
    StatusLine->clear();
}

void TFormList::NewPeriodicList() {
    if (DialogUp()) return;
    ShowOnlyTab(sheetMultiDay);
    document_.NewPeriodicList();
    ClearRows(ListView);
    ShowDays();
    // The kind combo is enabled again for the new list.
    cboType->setEnabled(true);
    StatusLine->clear();
}

void TFormList::ShowOnlyTab(QWidget* sheet) {
    // The calendar tab's visibility is never changed here.
    MainTab->setTabVisible(MainTab->indexOf(sheetDay), sheet == sheetDay);
    MainTab->setTabVisible(MainTab->indexOf(sheetMultiDay), sheet == sheetMultiDay);
    MainTab->setCurrentWidget(sheet);
}

// Any sheet other than the periodic one, the calendar sheet included, counts as Day.
EditorTab TFormList::ActiveTab() const { return MainTab->currentWidget() == sheetMultiDay ? EditorTab::Periodic : EditorTab::Day; }

void TFormList::ChangeKind(int index) {
    // -1 arrives when the combo has no current item.
    if (index < 0) return;
    const auto& lines = document_.EditedPeriodicList;
    const bool assigned = std::any_of(lines.begin(), lines.end(), [](const QString& line) { return !line.isEmpty(); });
    // Refused while a dialog is up, or when some day has a list and the answer is 否. With no
    // askYesNo callback the change goes through. Example: a week list with one day assigned, 月列表
    // chosen, 否 answered: the combo is set back to 周列表.
    const bool refused = DialogUp() || (assigned && services_.dialogs.askYesNo &&
                                        !WhileDialogUp([&] { return services_.dialogs.askYesNo(this, kDiscardDaysQuestion); }));
    if (refused) {
        // Blocking signals keeps the reset from re-entering ChangeKind.
        const QSignalBlocker quiet(cboType);
        cboType->setCurrentIndex(static_cast<int>(document_.Kind));
        return;
    }
    document_.ChangeKind(static_cast<PeriodKind>(index));
    ShowDays();
}

// The day grid or the calendar for the periodic list being edited, with the day's choice cleared.
void TFormList::ShowDays() {
    const bool calendar = document_.UsesCalendar();
    calDays->setVisible(calendar);
    gridDays->setVisible(!calendar);
    // The grid is emptied first, then given one row per line of the edited list, labelled by
    // DayLabel for the current kind.
    ClearRows(gridDays);
    if (!calendar) {
        const PeriodicList& lines = document_.EditedPeriodicList;
        gridDays->setRowCount(static_cast<int>(lines.size()));
        for (int row = 0; row < gridDays->rowCount(); ++row) {
            gridDays->setItem(row, 0, new QTableWidgetItem(DayLabel(document_.Kind, row)));
            gridDays->setItem(row, 1, new QTableWidgetItem(lines.at(row)));
        }
    }
    EditDayList->clear();
    ClearRows(DayListView);
    MarkCalendarDays();
}

void TFormList::MarkCalendarDays() {
    // Qt resets every date's format when given a null date.
    calDays->setDateTextFormat(QDate(), QTextCharFormat());  // no day marked
    if (!document_.UsesCalendar()) return;
    QTextCharFormat marked;
    marked.setFontWeight(QFont::Bold);
    // Dark text on amber reads in every skin, light or dark.
    marked.setForeground(QColor(0x1a, 0x1d, 0x22));
    marked.setBackground(QColor(0xf2, 0xc1, 0x4e));
    // The page shows its month and some days of the months beside it.
    const QDate first(calDays->yearShown(), calDays->monthShown(), 1);
    // Covers seven days before the 1st through fourteen days after the month's end. For a March
    // 2024 page, that is 23 February to 14 April. Each day is looked up by dayOfYear - 1; value()
    // gives an empty string past the list's end, so those days stay unmarked.
    for (QDate day = first.addDays(-7); day < first.addMonths(1).addDays(14); day = day.addDays(1))
        if (!document_.EditedPeriodicList.value(day.dayOfYear() - 1).isEmpty()) calDays->setDateTextFormat(day, marked);
}

void TFormList::FillDayListView() { FillRows(ListView, document_.EditedDayList); }

std::optional<PlayItem> TFormList::EditItem(const PlayItem& item, bool editMode) {
    return WhileDialogUp([&]() -> std::optional<PlayItem> {
        // An injected editItem replaces the real dialog.
        if (services_.editItem) return services_.editItem(this, item, editMode);
        TfrmItemEditor editor(settings_, services_.dialogs, services_.keepPreviewVolume, this);
        // It shares this window's look: the style sheet reaches it by itself, the palette does not.
        editor.setPalette(palette());
        editor.WorkItem = item;
        editor.EditMode = editMode;
        // exec is modal; WhileDialogUp keeps DialogUp() true meanwhile, so menus, buttons and
        // close are refused until it returns.
        editor.exec();
        if (editor.Cancelled) return std::nullopt;
        return editor.WorkItem;
    });
}

void TFormList::Insert(PlayKind kind) {
    if (DialogUp()) return;
    PlayItem item;
    item.Kind = kind;
    if (const auto confirmed = EditItem(item, false)) {
        // A confirmed item is appended at the end, then the whole view is refilled.
        document_.EditedDayList.Items.push_back(*confirmed);
        FillDayListView();
    }
}

void TFormList::Edit() {
    if (DialogUp()) return;
    const int row = ListView->currentRow();
    auto& items = document_.EditedDayList.Items;
    if (row < 0 || static_cast<size_t>(row) >= items.size() || !ListView->selectionModel()->isRowSelected(row)) return;
    // The row is checked again against the list before the edited item is written back. The view
    // is refilled even on cancel.
    const PlayItem edited = items[static_cast<size_t>(row)];  // a copy: the editor outlives no reference into the list
    if (const auto confirmed = EditItem(edited, true); confirmed && static_cast<size_t>(row) < items.size())
        items[static_cast<size_t>(row)] = *confirmed;
    FillDayListView();
}

void TFormList::Delete() {
    if (DialogUp()) return;
    const int row = ListView->currentRow();
    auto& items = document_.EditedDayList.Items;
    if (row < 0 || static_cast<size_t>(row) >= items.size() || !ListView->selectionModel()->isRowSelected(row)) return;
    // The list and the table lose the same row, which keeps them aligned without a refill.
    items.erase(items.begin() + row);
    ListView->removeRow(row);
}

void TFormList::SelectGridDay(int row) {
    if (DialogUp()) return;
    if (row < 0 || row >= gridDays->rowCount()) return;
    // The grid row number is the day's line number in the list.
    document_.SelectedDay = row;
    ShowSelectedDay();
}

void TFormList::SelectCalendarDay(const QDate& date) {
    if (DialogUp()) return;
    // The same numbering as the year file: 1 January is line 1, whatever the year.
    document_.SelectedDay = date.dayOfYear() - 1;
    ShowSelectedDay();
}

void TFormList::ShowSelectedDay() {
    // No selected line and an empty line both clear the preview.
    const QString line = document_.SelectedLine().value_or(QString());
    EditDayList->setText(line);
    if (line.isEmpty())
        ClearRows(DayListView);
    else
        ShowDayListPreview(line);
}

void TFormList::ClearDay() {
    if (DialogUp()) return;
    // Nothing is changed on screen when the document reports no day cleared.
    if (!document_.ClearSelectedDay()) return;
    EditDayList->clear();
    // Calendar kinds have no grid rows, so only the grid cell is blanked, in place; the calendar
    // is re-marked below.
    if (!document_.UsesCalendar() && document_.SelectedDay < gridDays->rowCount())
        gridDays->item(static_cast<int>(document_.SelectedDay), 1)->setText(QString());
    ClearRows(DayListView);
    MarkCalendarDays();
}

void TFormList::Message(const QString& text) {
    // Wrapped like the editor, so the window refuses actions and closing while the warning is up.
    WhileDialogUp([&] { services_.dialogs.warnAndWait(this, text); });
}

}  // namespace tessora

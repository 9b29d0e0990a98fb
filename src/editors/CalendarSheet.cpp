/*
 * Shows one calendar file as a rule table and a coloured year grid, and edits it through a rule
 * dialog. A TCalendarDocument holds the rules. Load and Save do their file work through
 * RunOffGuiThread and finish in a GUI-thread callback, and busy_ blocks a second start meanwhile.
 * After each change ShowRules refills the table and calls ShowYear, which colours every day of the
 * chosen channel and year by the rule GoverningByDay picks. Add, edit and delete go through
 * AskRule. A failed read sets loadError_, which keeps the edit buttons off and stops Save from
 * writing.
 */
#include "editors/CalendarSheet.h"

#include "lists/FileError.h"
#include "base/OffGuiThread.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessora {

namespace {

// Visible labels of the target choice. The value stored for them is kSilentTarget or kBaseTarget,
// so these labels never reach the file.
const QString kSilentChoice = QStringLiteral("静音");
const QString kBaseChoice = QStringLiteral("默认");
// The year choice has 16 entries, from five years back to ten ahead; entry 5 is the current year.
constexpr int kYearsBack = 5, kYearsAhead = 10;

// Carries the worker's result back to the GUI thread. ok stays false and error is set when reading
// threw, and lists is filled either way.
struct ReadResult {
    bool ok = false;
    QByteArray text;
    QString error;
    QStringList lists;  // the day lists of the list folder, by name
};

// Selectable and enabled but not editable; both tables use it.
QTableWidgetItem* Cell(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return cell;
}

// 14×14 square; the rectangle from 0 to 13 puts its border on the outermost pixels.
QIcon Swatch(const QColor& colour) {
    QPixmap pixmap(14, 14);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(QColor(120, 120, 120));  // white days still show a box
    painter.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
}

}  // namespace

// Hues step by 67 degrees so neighbouring rules differ: index 0 gives hue 20, 1 gives 87, 2 gives
// 154, 6 gives 422 % 360 = 62. 67 and 360 share no factor, so hues repeat only after 360 rules. A
// negative index, meaning no rule, gives white.
QColor TCalendarSheet::RuleColor(int index) {
    if (index < 0) return Qt::white;
    return QColor::fromHsv((index * 67 + 20) % 360, 120, 235);
}

TCalendarSheet::TCalendarSheet(const SystemSettings& settings, CalendarSheetServices services, QWidget* parent)
    : QWidget(parent), settings_(settings), services_(std::move(services)) {
    // Six columns; widths are set for the first five, and the last column stretches.
    RuleTable = new QTableWidget(0, 6);
    RuleTable->setHorizontalHeaderLabels({"类别", "开始", "结束", "通道", "节目列表", "说明"});
    RuleTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    RuleTable->setSelectionMode(QAbstractItemView::SingleSelection);
    RuleTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RuleTable->verticalHeader()->hide();
    RuleTable->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {82, 84, 84, 46, 100};
    for (int c = 0; c < 5; ++c) RuleTable->setColumnWidth(c, widths[c]);
    connect(RuleTable, &QTableWidget::cellDoubleClicked, this, [this] { EditRule(); });

    auto* buttons = new QHBoxLayout;
    // Connects a button's click to a member operation and returns the button, so SetBusy can
    // enable and disable it later.
    const auto addButton = [&](const QString& text, void (TCalendarSheet::*operation)()) {
        auto* button = new QPushButton(text);
        connect(button, &QPushButton::clicked, this, operation);
        buttons->addWidget(button);
        return button;
    };
    AddButton = addButton("添加", &TCalendarSheet::AddRule);
    EditButton = addButton("编辑", &TCalendarSheet::EditRule);
    DeleteButton = addButton("删除", &TCalendarSheet::DeleteRule);
    SaveButton = addButton("保存校历", &TCalendarSheet::Save);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(RuleTable, 1);
    left->addLayout(buttons);

    ChannelBox = new QComboBox;
    // A list of years rather than a spin box: the window's line edits are the skin's to style.
    YearBox = new QComboBox;
    const int thisYear = QDate::currentDate().year();
    // Each item's data is the year as an int, which ShowYear reads back with currentData.
    for (int y = thisYear - kYearsBack; y <= thisYear + kYearsAhead; ++y) YearBox->addItem(QString::number(y), y);
    YearBox->setCurrentIndex(kYearsBack);
    // A change of channel or year redraws the grid. Load blocks ChannelBox's signals while it
    // refills the box.
    connect(ChannelBox, &QComboBox::currentIndexChanged, this, [this] { ShowYear(); });
    connect(YearBox, &QComboBox::currentIndexChanged, this, [this] { ShowYear(); });
    auto* chooser = new QHBoxLayout;
    chooser->addWidget(new QLabel("通道"));
    chooser->addWidget(ChannelBox, 1);
    chooser->addWidget(new QLabel("年份"));
    chooser->addWidget(YearBox);

    // Row m-1 is month m and column d-1 is day d; dates that do not exist, such as 30 February,
    // are greyed in ShowYear.
    YearView = new QTableWidget(12, 31);
    YearView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    YearView->setSelectionMode(QAbstractItemView::NoSelection);
    QStringList months, days;
    for (int m = 1; m <= 12; ++m) months << QString("%1月").arg(m);
    for (int d = 1; d <= 31; ++d) days << QString::number(d);
    YearView->setVerticalHeaderLabels(months);
    YearView->setHorizontalHeaderLabels(days);
    // The whole year at once, without scrolling: a lost day must be seen, not scrolled to.
    constexpr int kDayWidth = 21, kDayHeight = 19;
    for (QHeaderView* header : {YearView->horizontalHeader(), YearView->verticalHeader()}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setMinimumSectionSize(kDayWidth - 4);
    }
    YearView->horizontalHeader()->setDefaultSectionSize(kDayWidth);
    YearView->verticalHeader()->setDefaultSectionSize(kDayHeight);
    YearView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    YearView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // 31 × 21 + 48 = 699 wide and 12 × 19 + 28 = 256 high, with the margins leaving room for the
    // headers.
    YearView->setFixedSize(kDayWidth * 31 + 48, kDayHeight * 12 + 28);
    Legend = new QListWidget;
    Legend->setMaximumHeight(130);

    auto* right = new QVBoxLayout;
    right->addLayout(chooser);
    right->addWidget(YearView, 1);
    right->addWidget(Legend);

    Status = new QLabel;
    Status->setWordWrap(true);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(Status);

    // With no station folder the whole sheet is disabled, and Load returns at once.
    if (services_.stationFolder.isEmpty()) {
        setEnabled(false);
        Status->setText("没有电台文件夹：校历不可编辑");
    }
}

QString TCalendarSheet::CalendarPath() const { return QDir(services_.stationFolder).filePath(kCalendarFileName); }

// The configured list directory wins; otherwise it is "list" inside the station folder.
QString TCalendarSheet::ListFolder() const {
    return settings_.ListDirectory.isEmpty() ? QDir(services_.stationFolder).filePath("list") : settings_.ListDirectory;
}

// Reloads on every show; Load itself keeps an unsaved edit.
void TCalendarSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Load();
}

// The buttons are enabled only when the sheet is not busy, something has loaded, and no load error
// is pending. After a failed read they stay off until a later Load succeeds.
void TCalendarSheet::SetBusy(bool busy) {
    busy_ = busy;
    const bool editable = !busy && loadError_.isEmpty() && loaded_;
    for (QPushButton* b : {AddButton, EditButton, DeleteButton, SaveButton}) b->setEnabled(editable);
}

void TCalendarSheet::ShowState(const QString& text) { Status->setText(text); }

void TCalendarSheet::Load() {
    // An edit not yet saved is not thrown away by looking at the tab again.
    if (busy_ || services_.stationFolder.isEmpty() || document_.Modified()) return;
    SetBusy(true);
    // Copied by value into the worker, which runs off the GUI thread and must not touch the
    // widget.
    const QString path = CalendarPath(), folder = ListFolder();
    RunOffGuiThread(
        this,
        [path, folder] {
            ReadResult r;
            try {
                // QFileInfo::exists is false for a dangling symlink, so isSymLink sends a broken
                // link to ReadWholeFile, where it fails instead of passing as an empty file. A
                // file that really is missing reads as empty text with ok set, which starts a new
                // calendar.
                r.text = QFileInfo(path).exists() || QFileInfo(path).isSymLink() ? ReadWholeFile(path) : QByteArray();
                r.ok = true;
            } catch (const EFileError& e) {
                r.error = e.Message;
            }
            // List names are read whatever became of the calendar: readable regular files ending
            // .lst or .LST, sorted by name.
            r.lists = QDir(folder).entryList({"*.lst", "*.LST"}, QDir::Files | QDir::Readable, QDir::Name);
            return r;
        },
        [this, path, folder](OffGuiResult<ReadResult> answer) {
            const ReadResult r = answer.Take();
            loaded_ = true;
            listNames_ = r.lists;
            // On failure the document is loaded empty, so no rules show, and loadError_ keeps Save
            // from writing the file.
            if (!r.ok) {
                loadError_ = r.error;
                document_.Load({}, folder);
                ShowState(QString("无法读取 %1：%2。此文件不会被改写。").arg(path, r.error));
            } else {
                loadError_.clear();
                document_.Load(r.text, folder);
                const QStringList problems = document_.LineProblems();
                ShowState(problems.isEmpty() ? QString("已打开：%1").arg(path)
                                             : QString("%1 中有无法读取的行（保存时原样保留，电台在改正前不采用此校历）：%2")
                                                   .arg(path, problems.join("；")));
            }
            // Without the blocker, clear and addItem would call ShowYear on a half-filled box.
            // ShowRules draws the grid once at the end.
            const QSignalBlocker quiet(ChannelBox);
            const int chosen = std::max(0, ChannelBox->currentIndex());
            ChannelBox->clear();
            const QStringList titles = services_.channelTitles ? services_.channelTitles() : QStringList();
            // There is always at least one entry. Titles {"A"} give "0 A", and no titles give just
            // "0", because trimmed drops the trailing blank.
            for (int c = 0; c < std::max<qsizetype>(1, titles.size()); ++c)
                ChannelBox->addItem(QString("%1 %2").arg(c).arg(titles.value(c)).trimmed());
            ChannelBox->setCurrentIndex(std::min(chosen, ChannelBox->count() - 1));
            ShowRules();
            SetBusy(false);
        });
}

// Row i is rule i and uses colour i, so a row's swatch matches its days in the year grid.
void TCalendarSheet::ShowRules() {
    const auto& rules = document_.Rules();
    RuleTable->setRowCount(int(rules.size()));
    for (int row = 0; row < RuleTable->rowCount(); ++row) {
        const CalendarRule& r = rules[size_t(row)];
        const QString cells[] = {r.Kind, r.From.toString("yyyy-MM-dd"), r.To.toString("yyyy-MM-dd"), RuleChannelsText(r),
                                 RuleTargetText(r), r.Label};
        for (int c = 0; c < 6; ++c) {
            QTableWidgetItem* cell = Cell(cells[c]);
            if (c == 0) cell->setIcon(Swatch(RuleColor(row)));
            RuleTable->setItem(row, c, cell);
        }
    }
    ShowYear();
}

void TCalendarSheet::ShowYear() {
    const int channel = std::max(0, ChannelBox->currentIndex());
    const int year = YearBox->currentData().toInt();
    // One entry per day of the year, indexed by days since 1 January, holding a rule index or -1.
    // For 1 March that index is 31 + 29 = 60 in a leap year and 59 otherwise.
    const std::vector<int> governing = document_.GoverningByDay(channel, year);
    const auto& rules = document_.Rules();
    // Marks the rules that govern at least one shown day, so the legend lists only those.
    std::vector<bool> shown(rules.size(), false);
    bool uncovered = false;
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= 31; ++d) {
            QTableWidgetItem* cell = Cell(QString());
            const QDate date(year, m, d);
            if (!date.isValid()) {
                cell->setBackground(QColor(90, 90, 90));
            } else {
                const int rule = governing[size_t(QDate(year, 1, 1).daysTo(date))];
                cell->setBackground(RuleColor(rule));
                if (rule >= 0) {
                    shown[size_t(rule)] = true;
                    cell->setToolTip(date.toString("yyyy-MM-dd ") + rules[size_t(rule)].Label + " (" +
                                     RuleTargetText(rules[size_t(rule)]) + ")");
                } else {
                    uncovered = true;
                    cell->setToolTip(date.toString("yyyy-MM-dd ") + "通道自己的列表");
                }
            }
            YearView->setItem(m - 1, d - 1, cell);
        }
    // The legend puts the white "no rule" entry first, only when some day is uncovered, then the
    // shown rules in order with their line numbers.
    Legend->clear();
    if (uncovered) Legend->addItem(new QListWidgetItem(Swatch(RuleColor(-1)), "无规则：通道自己的列表"));
    for (size_t i = 0; i < rules.size(); ++i)
        if (shown[i])
            Legend->addItem(new QListWidgetItem(Swatch(RuleColor(int(i))),
                                                QString("第%1行 %2 %3 → %4")
                                                    .arg(rules[i].Line)
                                                    .arg(rules[i].Kind, rules[i].Label, RuleTargetText(rules[i]))));
}

int TCalendarSheet::SelectedRule() const {
    const int row = RuleTable->currentRow();
    // Returns -1 when no row is current or the row lies past the rules.
    return row >= 0 && row < int(document_.Rules().size()) ? row : -1;
}

// Offers the channel names in ChannelBox order. asking_ stays set while the dialog runs its own
// event loop, so add, edit, delete and save return early. A services_.editRule, when given,
// replaces the real dialog.
std::optional<CalendarRule> TCalendarSheet::AskRule(const CalendarRule& rule) {
    QStringList channels;
    for (int c = 0; c < ChannelBox->count(); ++c) channels << ChannelBox->itemText(c);
    asking_ = true;
    const CalendarRule shown = rule;  // the list may change under a dialog's own event loop
    auto answer = services_.editRule ? services_.editRule(this, shown, listNames_, channels)
                                     : AskCalendarRule(this, shown, listNames_, channels);
    asking_ = false;
    return answer;
}

void TCalendarSheet::AddRule() {
    if (busy_ || asking_ || !loadError_.isEmpty()) return;
    // A new rule starts as a holiday of today, on all channels, with silence.
    CalendarRule fresh;
    fresh.Kind = QStringLiteral("holiday");
    fresh.From = fresh.To = QDate::currentDate();
    fresh.AllChannels = true;
    fresh.Target = CalendarTarget::Silent;
    fresh.TargetText = kSilentTarget;
    if (const auto rule = AskRule(fresh)) {
        document_.Add(*rule);
        ShowRules();
        // The last row is selected after the add.
        RuleTable->selectRow(RuleTable->rowCount() - 1);
        ShowState("已添加，尚未保存");
    }
}

void TCalendarSheet::EditRule() {
    const int row = SelectedRule();
    if (busy_ || asking_ || !loadError_.isEmpty() || row < 0) return;
    // The rule is passed to the dialog from the document; the replaced row is selected again
    // afterwards.
    if (const auto rule = AskRule(document_.Rules()[size_t(row)])) {
        document_.Replace(size_t(row), *rule);
        ShowRules();
        RuleTable->selectRow(row);
        ShowState("已修改，尚未保存");
    }
}

void TCalendarSheet::DeleteRule() {
    const int row = SelectedRule();
    if (busy_ || asking_ || !loadError_.isEmpty() || row < 0) return;
    document_.Remove(size_t(row));
    ShowRules();
    ShowState("已删除，尚未保存");
}

void TCalendarSheet::Save() {
    if (busy_ || asking_) return;
    // A calendar that failed to read, or was never read, is not replaced by what the sheet holds.
    if (!loadError_.isEmpty() || !loaded_) {
        ShowState(QString("校历未能读取（%1），不会写入 %2").arg(loadError_, CalendarPath()));
        return;
    }
    SetBusy(true);
    const QString path = CalendarPath();
    // The text is built on the GUI thread, and the worker gets its own copy.
    const QByteArray text = document_.Text();
    RunOffGuiThread(
        this,
        [path, text] {
            // An empty message means the write succeeded; otherwise the file error's message is
            // returned.
            try {
                WriteFileAtomically(path, text);
                return QString();
            } catch (const EFileError& e) {
                return e.Message;
            }
        },
        [this, path](OffGuiResult<QString> answer) {
            const QString error = answer.Take();
            if (error.isEmpty()) {
                // MarkSaved runs only on success. After a failure Modified stays true, so Load
                // does not throw the edits away.
                document_.MarkSaved();
                ShowState(QString("已保存：%1（电台在一秒内采用）").arg(path));
            } else {
                ShowState(QString("无法保存 %1：%2").arg(path, error));
            }
            SetBusy(false);
        });
}

// ---------------------------------------------------------------------------------------------
// The rule dialog

std::optional<CalendarRule> AskCalendarRule(QWidget* parent, const CalendarRule& rule, const QStringList& lists,
                                            const QStringList& channels) {
    // A modal dialog run by exec. The layouts parent every widget to the dialog, which is
    // destroyed on return.
    QDialog dialog(parent);
    dialog.setWindowTitle("校历规则");
    auto* kind = new QComboBox;
    // Editable, with four suggested kinds; any text is accepted.
    kind->setEditable(true);
    kind->addItems({"term", "holiday", "exam", "oneoff"});
    kind->setCurrentText(rule.Kind);
    auto* from = new QDateEdit(rule.From);
    auto* to = new QDateEdit(rule.To);
    for (QDateEdit* edit : {from, to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat("yyyy-MM-dd");
    }
    auto* all = new QCheckBox("全部通道");
    all->setChecked(rule.AllChannels);
    auto* channelList = new QListWidget;
    for (int c = 0; c < channels.size(); ++c) {
        auto* item = new QListWidgetItem(channels[c], channelList);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // Channel c is checked when the rule lists index c, matching ChannelBox order.
        item->setCheckState(rule.Channels.contains(c) ? Qt::Checked : Qt::Unchecked);
    }
    channelList->setMaximumHeight(100);
    // The channel list is off while "all channels" is checked, and the toggle keeps it so.
    channelList->setEnabled(!rule.AllChannels);
    QObject::connect(all, &QCheckBox::toggled, channelList, [channelList](bool on) { channelList->setEnabled(!on); });
    auto* target = new QComboBox;
    target->addItem(kSilentChoice, kSilentTarget);
    target->addItem(kBaseChoice, kBaseTarget);
    for (const QString& name : lists) target->addItem(name, name);
    // A list named otherwise (a path, a list not in the folder) is offered as it is written.
    if (rule.Target == CalendarTarget::List && target->findData(rule.TargetText) < 0)
        target->addItem(rule.TargetText, rule.TargetText);
    // A target that is not found (-1) falls back to entry 0, silence.
    target->setCurrentIndex(std::max(0, target->findData(rule.TargetText)));
    auto* label = new QLineEdit(rule.Label);
    auto* problem = new QLabel;
    problem->setStyleSheet("color: #b00000");

    auto* form = new QFormLayout;
    form->addRow("类别", kind);
    form->addRow("开始", from);
    form->addRow("结束", to);
    form->addRow("通道", all);
    form->addRow(QString(), channelList);
    form->addRow("节目列表", target);
    form->addRow("说明", label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(problem);
    layout->addWidget(buttons);

    // Set only when validation passes; Cancel leaves it unused.
    CalendarRule result;
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // Starts from a copy of the given rule, so fields the dialog does not show keep their
        // values. Tabs in kind and label become spaces, so neither field carries a tab into the
        // saved text.
        CalendarRule r = rule;
        r.Kind = kind->currentText().trimmed().replace('\t', ' ');
        r.From = from->date();
        r.To = to->date();
        r.AllChannels = all->isChecked();
        r.Channels.clear();
        for (int c = 0; c < channelList->count(); ++c)
            if (channelList->item(c)->checkState() == Qt::Checked) r.Channels << c;
        r.TargetText = target->currentData().toString();
        // The target kind follows from the stored value; any value other than the two fixed ones
        // is a list.
        r.Target = r.TargetText == kSilentTarget ? CalendarTarget::Silent
                   : r.TargetText == kBaseTarget ? CalendarTarget::Base
                                                 : CalendarTarget::List;
        r.Label = label->text().trimmed().replace('\t', ' ');
        // Each failed check shows its reason and leaves the dialog open.
        if (r.Kind.isEmpty()) return problem->setText("类别不能为空");
        if (r.To < r.From) return problem->setText("结束日期早于开始日期");
        if (!r.AllChannels && r.Channels.isEmpty()) return problem->setText("请选择通道");
        result = r;
        dialog.accept();
    });
    // Cancel or closing the window returns nothing.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return result;
}

}  // namespace tessora

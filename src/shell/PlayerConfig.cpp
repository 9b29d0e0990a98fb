/*
 * Lays out the channel configuration dialog and wires it to a TChannelWorkList working copy. Load
 * fills the output list and resets the copy. Selecting a row passes the shown fields to the work
 * list for the entry being edited, then shows the selected entry. Anything the work list stores is
 * forwarded through OnStored to storeChannel. Add and Delete change only the copy, and Confirm
 * hands the whole copy to replaceChannels. List rebuilds run with signals blocked, so a rebuild is
 * never taken as a selection.
 */
#include "shell/PlayerConfig.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

namespace tessora {

namespace {

// The labels stand between the channel list and their fields.
constexpr int kLabelLeft = 180;
constexpr int kFieldLeft = 212;
constexpr int kFieldWidth = 149;

// Sets the object name and an absolute geometry and returns the same pointer, so a control is
// created, placed and kept in one expression.
template <typename Control>
Control* Place(Control* control, const QString& name, int left, int top, int width, int height) {
    control->setObjectName(name);
    control->setGeometry(left, top, width, height);
    return control;
}

}  // namespace

// A tool window that asks for a title bar without the default set of title-bar buttons. The fixed
// size matches the absolute geometry of every child placed below.
TFormPlayerConfig::TFormPlayerConfig(PlayerConfigCommands commands, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), commands_(std::move(commands)) {
    setObjectName("FormPlayerConfig");
    setWindowTitle("通道配置");
    setFixedSize(405, 326);
    auto* pages = Place(new QTabWidget(this), "PageControl1", 16, 16, 377, 249);
    // The page has no parent until addTab reparents it into the tab widget.
    auto* page = new QWidget;
    pages->addTab(page, "音源");
    lstPlayer = Place(new QListWidget(page), "lstPlayer", 16, 8, 153, 209);
    txtPlayerTitle = Place(new QLineEdit(page), "txtPlayerTitle", kFieldLeft, 40, kFieldWidth, 20);
    cboCard = Place(new QComboBox(page), "cboCard", kFieldLeft, 72, kFieldWidth, 20);
    txtPlayerMemo = Place(new QLineEdit(page), "txtPlayerMemo", kFieldLeft, 104, kFieldWidth, 20);
    // Each field says what it holds, on the screen and to a screen reader.
    const std::pair<QWidget*, QString> fields[] = {{txtPlayerTitle, "名称"}, {cboCard, "声卡"}, {txtPlayerMemo, "备注"}};
    for (const auto& [field, text] : fields) {
        auto* label = new QLabel(text, page);
        // The label takes its field's top and height so its text lines up with the field. Its
        // width is 212 − 180 − 4 = 28 px, leaving a 4 px gap before the field.
        label->setGeometry(kLabelLeft, field->y(), kFieldLeft - kLabelLeft - 4, field->height());
        label->setBuddy(field);
        field->setAccessibleName(text);
    }
    btnAdd = Place(new QPushButton("添加", page), "btnAdd", 256, 192, 49, 25);
    btnDelete = Place(new QPushButton("删除", page), "btnDelete", 312, 192, 49, 25);
    btnConfirm = Place(new QPushButton("确认", this), "btnConfirm", 256, 272, 49, 25);
    btnCancel = Place(new QPushButton("取消", this), "btnCancel", 320, 272, 49, 25);
    // In a QDialog an auto-default button can become the default one. Turning that off keeps Enter
    // in an edit field from pressing Add, Delete or Confirm.
    for (QPushButton* button : {btnAdd, btnDelete, btnConfirm, btnCancel}) button->setAutoDefault(false);

    workList_.OnStored = [this](const ChannelEntry& entry) { commands_.storeChannel(entry); };
    // Another entry is selected by the mouse or the keyboard; a click on the entry being edited
    // selects it again, storing what was typed.
    connect(lstPlayer, &QListWidget::currentRowChanged, this, &TFormPlayerConfig::SelectRow);
    // currentRowChanged does not fire for a click on the row that is already current, so this
    // covers that case. SelectRow then stores only if the fields differ from the entry's.
    connect(lstPlayer, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (lstPlayer->row(item) == workList_.EditIndex()) SelectRow(workList_.EditIndex());
    });
    connect(btnAdd, &QPushButton::clicked, this, &TFormPlayerConfig::AddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFormPlayerConfig::DeleteClick);
    connect(btnConfirm, &QPushButton::clicked, this, &TFormPlayerConfig::ConfirmClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The blocker keeps the refill from emitting index changes. ShowTitles restores the earlier
// current row only if it still exists in the new list.
void TFormPlayerConfig::Load(std::vector<ChannelEntry> channels, const QStringList& outputNames) {
    const QSignalBlocker blocker(cboCard);
    cboCard->clear();
    cboCard->addItems(outputNames);
    workList_.Reset(std::move(channels));
    ShowTitles();
}

ChannelFields TFormPlayerConfig::Fields() const {
    return {txtPlayerTitle->text(), cboCard->currentIndex(), txtPlayerMemo->text()};
}

void TFormPlayerConfig::ShowFields(const ChannelFields& fields) {
    txtPlayerTitle->setText(fields.Title);
    // A sound card index past the outputs shows nothing chosen. For example, SoundCard 3 with two
    // outputs gives −1.
    cboCard->setCurrentIndex(fields.SoundCard < cboCard->count() ? fields.SoundCard : -1);
    txtPlayerMemo->setText(fields.Memo);
}

void TFormPlayerConfig::ShowTitles() {
    const QSignalBlocker blocker(lstPlayer);
    // Without the blocker, clear, addItems and setCurrentRow would each reach SelectRow. If the
    // list shrank from five entries to three, a kept row 4 is dropped and no row is current.
    const int keep = lstPlayer->currentRow();
    lstPlayer->clear();
    lstPlayer->addItems(workList_.Titles());
    if (keep >= 0 && keep < lstPlayer->count()) lstPlayer->setCurrentRow(keep);
}

void TFormPlayerConfig::SelectRow(int row) {
    // Row −1 comes from a cleared list or a reset current row and selects nothing.
    if (row < 0) return;
    // The click that follows a change of row finds nothing new to store.
    if (row == workList_.EditIndex()) {
        // The entry already being edited: if the shown fields equal its loaded fields, nothing
        // changed, so nothing is stored again.
        const ChannelFields shown = Fields();
        const ChannelFields loaded = workList_.FieldsOf(row);
        if (shown.Title == loaded.Title && shown.SoundCard == loaded.SoundCard && shown.Memo == loaded.Memo) return;
    }
    // The shown fields still belong to the entry edited until now. A refusal keeps that entry in
    // edit and leaves the fields as typed.
    const ChannelFieldProblem problem = workList_.Select(row, Fields());
    if (problem != ChannelFieldProblem::None) {
        Refuse(problem);
        return;
    }
    ShowTitles();
    ShowFields(workList_.FieldsOf(row));
}

void TFormPlayerConfig::Refuse(ChannelFieldProblem problem) {
    {
        // The blocker is scoped so it ends before the message. Putting the row back is not handled
        // as a selection, but later clicks are.
        const QSignalBlocker blocker(lstPlayer);
        lstPlayer->setCurrentRow(workList_.EditIndex());
    }
    commands_.informAndWait(this, ChannelFieldMessage(problem));
}

void TFormPlayerConfig::AddClick() {
    const ChannelFieldProblem problem = workList_.Add(Fields());
    if (problem != ChannelFieldProblem::None) {
        commands_.informAndWait(this, ChannelFieldMessage(problem));
        return;
    }
    ShowTitles();
}

void TFormPlayerConfig::DeleteClick() {
    const int row = lstPlayer->currentRow();
    // A row that is current but not selected, as after clearSelection, is not deleted.
    if (row < 0 || !lstPlayer->item(row)->isSelected()) return;
    workList_.Remove(row);
    {
        // Under the blocker no current row and no selection remain, and SelectRow is not called.
        // The card choice is left as it was.
        const QSignalBlocker blocker(lstPlayer);
        lstPlayer->setCurrentRow(-1);
        ShowTitles();
        lstPlayer->clearSelection();
    }
    txtPlayerTitle->clear();
    txtPlayerMemo->clear();
}

void TFormPlayerConfig::ConfirmClick() {
    // What the fields hold now is not stored: only selecting an entry stores.
    const QString failure = commands_.replaceChannels(workList_.Entries());
    // On failure the dialog stays open with the working copy unchanged, so the operator can
    // confirm again.
    if (!failure.isEmpty()) {
        commands_.tellAndWait(this, failure);
        return;
    }
    commands_.tellAndWait(this, kRestartMessage);
    // exec returns Accepted only on this path.
    accept();
}

}  // namespace tessora

// The main window's playing list: the day list of the channel last entered, its current item
// marked.
#include "shell/MainForm.h"

#include "shell/ElideMiddle.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessora {

namespace {

const QString kListHeading = QStringLiteral("播放列表");
// Marks the current item's row in the playing list.
const QString kCurrentMark = QStringLiteral("▶ ");
// The playing list's 节目源 column.
constexpr int kSourceColumn = 3;

}  // namespace

void TfrmMain::BuildPlayingList() {
    ListPanel = new QWidget(SkinSplitter2);
    auto* listLayout = new QVBoxLayout(ListPanel);
    listLayout->setContentsMargins(4, 2, 4, 4);
    listHeading_ = new QLabel(kListHeading, ListPanel);
    listLayout->addWidget(listHeading_);
    PlayingList = new QTableWidget(0, 5, ListPanel);
    PlayingList->setHorizontalHeaderLabels({"标题", "开始", "结束", "节目源", "说明"});
    const int widths[] = {100, 100, 100, 150, 100};
    for (int c = 0; c < 5; ++c) PlayingList->setColumnWidth(c, widths[c]);
    // One line a row: a wrapped path would be cut at the end of its second line, file name and all.
    PlayingList->setWordWrap(false);
    PlayingList->setItemDelegateForColumn(kSourceColumn, new TElideMiddle(PlayingList));
    PlayingList->verticalHeader()->hide();
    PlayingList->setShowGrid(true);
    PlayingList->setSelectionBehavior(QAbstractItemView::SelectRows);
    PlayingList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listLayout->addWidget(PlayingList);
}

void TfrmMain::ShowDayList(int index) {
    listChannel_ = index;
    RefreshPlayingList();
}

void TfrmMain::RefreshPlayingList() {
    const TListPlayer* channel = station_.Player(listChannel_);
    QStringList rows;
    int current = -1;
    if (channel) {
        for (const PlayItemRow& row : channel->DayList.FillListView())
            rows << row.Title << row.Start << row.End << row.Source << row.PlayMode;
        const auto& items = channel->DayList.Items;
        for (size_t i = 0; i < items.size(); ++i)
            if (channel->PlayMode == ListMode && items[i].Index == channel->CurrentItem.Index) current = int(i);
    }
    listHeading_->setText(channel ? kListHeading + " - " + channel->Title : kListHeading);
    if (rows != listedRows_) {
        listedRows_ = rows;
        markedRow_ = -1;
        const int count = static_cast<int>(rows.size() / 5);
        PlayingList->setRowCount(count);
        for (int r = 0; r < count; ++r)
            for (int c = 0; c < 5; ++c) PlayingList->setItem(r, c, new QTableWidgetItem(rows[r * 5 + c]));
    }
    if (current == markedRow_) return;
    // Only the mark moves: a row the operator selected stays selected.
    for (const int row : {markedRow_, current}) {
        if (row < 0 || row >= PlayingList->rowCount()) continue;
        const bool marked = row == current;
        QTableWidgetItem* title = PlayingList->item(row, 0);
        title->setText((marked ? kCurrentMark : QString()) + listedRows_[row * 5]);
        for (int c = 0; c < 5; ++c) {
            QFont font = PlayingList->item(row, c)->font();
            font.setBold(marked);
            PlayingList->item(row, c)->setFont(font);
        }
    }
    markedRow_ = current;
}

}  // namespace tessora

/*
 * Builds the read-only table of a day list and fills it from a TPlayList. DayListTable creates a
 * six-column, single-row-select table. FillRows replaces its rows with the rows of the list's
 * FillListView, and ClearRows empties it.
 */
#include "editors/DayListTable.h"

#include <QHeaderView>
#include <QTableWidget>

namespace tessora {

QTableWidget* DayListTable() {
    auto* table = new QTableWidget(0, 6);
    table->setHorizontalHeaderLabels({"标题", "开始", "结束", "节目源", "播放方式", "备注"});
    const int widths[] = {200, 100, 100, 200, 100, 200};
    for (int column = 0; column < 6; ++column) table->setColumnWidth(column, widths[column]);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(true);
    table->verticalHeader()->hide();
    // The row height still applies while the row header is hidden.
    table->verticalHeader()->setDefaultSectionSize(kDayListRowHeight);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The old items are cleared first. Then there is one row per PlayItemRow, with cells in header
// order.
void FillRows(QTableWidget* table, const TPlayList& list) {
    table->clearContents();
    const std::vector<PlayItemRow> rows = list.FillListView();
    table->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const PlayItemRow& texts = rows[static_cast<size_t>(row)];
        const QString cells[] = {texts.Title, texts.Start, texts.End, texts.Source, texts.PlayMode, texts.Memo};
        for (int column = 0; column < 6; ++column) table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
}

// clearContents deletes the items, and a row count of 0 then removes the rows.
void ClearRows(QTableWidget* table) {
    table->clearContents();
    table->setRowCount(0);
}

}  // namespace tessora

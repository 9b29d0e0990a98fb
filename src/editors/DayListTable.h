#pragma once
// A day list as a table: the list editor shows the list being edited and a day's list this way.

#include "lists/PlayList.h"

class QTableWidget;

namespace tessora {

constexpr int kDayListRowHeight = 20;

// A report view of a day list: grid lines, whole rows selected, the six columns.
QTableWidget* DayListTable();
// Shows the list's items, one a row.
void FillRows(QTableWidget* table, const TPlayList& list);
void ClearRows(QTableWidget* table);

}  // namespace tessora

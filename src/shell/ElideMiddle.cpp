/*
 * Item delegate that elides text in the middle. `OptionFor` returns a copy of the base option,
 * filled in for the given index.
 */
#include "shell/ElideMiddle.h"

namespace tessora {

QStyleOptionViewItem TElideMiddle::OptionFor(const QStyleOptionViewItem& base, const QModelIndex& index) const {
    QStyleOptionViewItem option = base;
    initStyleOption(&option, index);
    return option;
}

void TElideMiddle::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideMiddle;
}

}  // namespace tessora

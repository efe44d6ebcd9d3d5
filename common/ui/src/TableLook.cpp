#include "Ui/TableLook.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHeaderView>
#include <QString>
#include <QTableView>

namespace Orvik::Ui {

namespace {

// Room beside a cell's text: the cell's margins and its grid line.
constexpr int TextMargin = 12;

void Widen(QTableView& table, int column, int wanted)
{
    if (table.columnWidth(column) < wanted) table.setColumnWidth(column, wanted);
}

} // namespace

void ColumnWiden(QTableView& table, int column, const QString& text)
{
    Widen(table, column, table.fontMetrics().horizontalAdvance(text) + TextMargin);
}

void ColumnFit(QTableView& table, int column)
{
    const int header = table.horizontalHeader()->isHidden() ? 0 : table.horizontalHeader()->sectionSizeHint(column);
    // Public for every view, protected in the table's own override.
    const QAbstractItemView& view = table;
    Widen(table, column, std::max(header, view.sizeHintForColumn(column)));
}

void CCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
}

} // namespace Orvik::Ui

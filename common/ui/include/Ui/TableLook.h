// How the programs' tables show their cells: whole, and without a focus
// frame of their own (an empty cell with the frame looks like an edit box
// waiting for text; the selection already shows where the user is).
#pragma once

#include <QStyledItemDelegate>

class QString;
class QTableView;

namespace Orvik::Ui {

/// Widens `column` of `table` (never narrows it) to show `text` whole.
void ColumnWiden(QTableView& table, int column, const QString& text);
/// Widens `column` of `table` (never narrows it) to show its header and each
/// of its cells whole.
void ColumnFit(QTableView& table, int column);

/// Paints a cell as the view's own delegate does, without the focus frame.
class CCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace Orvik::Ui

// The letter keys that move a list's focus cell: D down, L left, R right,
// U up, as the report lists of the program take them.
#pragma once

#include <QTableWidget>

namespace Orvik::Quorvane::Database {

/// Moves the current cell for one of the four keys (true: the key was one of
/// them, handled even at an edge); false for any other key.
inline bool CellMove(QTableWidget& table, int key)
{
    int row = table.currentRow();
    int column = table.currentColumn();
    switch (key) {
    case Qt::Key_D:
        ++row;
        break;
    case Qt::Key_L:
        --column;
        break;
    case Qt::Key_R:
        ++column;
        break;
    case Qt::Key_U:
        --row;
        break;
    default:
        return false;
    }
    if (row >= 0 && row < table.rowCount() && column >= 0 && column < table.columnCount())
        table.setCurrentCell(row, column);
    return true;
}

} // namespace Orvik::Quorvane::Database

/*
 * Measures real table widgets: the pixel in the middle of a focused empty cell, with and without
 * CCellDelegate, and the column widths that ColumnFit and ColumnWiden leave. The plain table is
 * grabbed first, because its pixel has to differ from the base colour for the delegate's result to
 * mean anything.
 */
#include "Ui/TableLook.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QTest>

#include "qvtest/QtApplication.h"

namespace {

using namespace Orvik::Ui;

// The colour in the middle of the current (empty) cell of a focused table.
QColor CurrentCellColour(bool cellDelegate)
{
    QTableWidget table(1, 2);
    if (cellDelegate) table.setItemDelegate(new CCellDelegate(&table));
    table.setItem(0, 0, new QTableWidgetItem);
    table.setItem(0, 1, new QTableWidgetItem("text"));
    table.resize(300, 100);
    table.show();
    table.activateWindow();
    table.setFocus();
    // NoUpdate makes the cell current without selecting it, so the selection's highlight cannot
    // colour the sampled pixel.
    table.setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&table));
    const QRect cell = table.visualRect(table.model()->index(0, 0));
    return table.viewport()->grab().toImage().pixelColor(cell.center());
}

TEST(TableLook, AnEmptyCellShowsNoFocusFrame)
{
    qvtest::Application();
    const QColor base = QTableWidget().palette().color(QPalette::Active, QPalette::Base);
    ASSERT_NE(CurrentCellColour(false), base) << "the style draws no focus frame: this test shows nothing";
    EXPECT_EQ(CurrentCellColour(true), base);
}

TEST(TableLook, ColumnsWidenToTheirTextsAndHeadersAndNeverNarrow)
{
    qvtest::Application();
    QTableWidget table(2, 2);
    table.setHorizontalHeaderLabels({"Select All", "Value"});
    table.setItem(0, 1, new QTableWidgetItem("0.001500001 V"));
    table.setColumnWidth(0, 30);
    table.setColumnWidth(1, 20);

    ColumnFit(table, 0);
    EXPECT_GE(table.columnWidth(0), table.horizontalHeader()->sectionSizeHint(0)) << "the header whole";
    ColumnFit(table, 1);
    // The cast is needed because QTableView declares sizeHintForColumn protected, while its base
    // class has it public.
    EXPECT_GE(table.columnWidth(1), static_cast<QAbstractItemView&>(table).sizeHintForColumn(1)) << "the cell whole";
    EXPECT_GT(table.columnWidth(1), table.fontMetrics().horizontalAdvance("0.001500001 V"));

    const QString longer = "-1234.001500001 V";
    ColumnWiden(table, 1, longer);
    EXPECT_GT(table.columnWidth(1), table.fontMetrics().horizontalAdvance(longer));
    const int wide = table.columnWidth(1);
    // Both calls ask for less than the column already has: "1" is short, and the cell still holds
    // the shorter "0.001500001 V".
    ColumnWiden(table, 1, "1");
    ColumnFit(table, 1);
    EXPECT_EQ(table.columnWidth(1), wide);
}

} // namespace

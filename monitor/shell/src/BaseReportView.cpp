/*
 * A table view that turns mouse presses and finished edits into calls on its own hooks, passing
 * the cell as a ReportItem record. Mouse events are sorted out in viewportEvent, before
 * QTableWidget acts on them, and the delegate does the same for the end of an in-place edit. A
 * hook gets a copy of the cell from ItemGet, so changing the record does not change the table.
 */
#include "Shell/BaseReportView.h"

#include <algorithm>

#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "Shell/BaseDoc.h"
#include "Shell/BaseFrame.h"
#include "Shell/BaseView.h"
#include "Ui/TableLook.h"

namespace Orvik::Quorvane {

// Hands the end of an in-place edit to the view's hooks.
class CReportEditDelegate : public Ui::CCellDelegate {
public:
    explicit CReportEditDelegate(CBaseReportView& view) : Ui::CCellDelegate(&view), _view(view) {}

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        // The record carries the cell's position and check state, with the text from the editor in
        // place of the old one. The model takes the edit only if ItemEditEnd returns true.
        ReportItem item = _view.ItemGet(index.row(), index.column());
        if (line != nullptr) item.text = line->text();
        if (_view.ItemEditEnd(item)) QStyledItemDelegate::setModelData(editor, model, index);
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            // Without a current cell the index is -1, -1; ItemGet finds no item there and the hook
            // gets a default record.
            const QModelIndex index = _view.currentIndex();
            _view.ItemEditKillFocus(_view.ItemGet(index.row(), index.column()));
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    CBaseReportView& _view;
};

CBaseReportView::CBaseReportView(CBaseDoc* document, QWidget* parent) : QTableWidget(parent), _document(document)
{
    setItemDelegate(new CReportEditDelegate(*this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Its size hint is its rows and columns whole: what a window arranged
    // for it asks for.
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // A hook that returns true has dealt with the header click itself; otherwise the table is
    // sorted by that column.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (!ColumnClick(column)) sortItems(column);
    });
}

CBaseReportView::~CBaseReportView() = default;

QSize CBaseReportView::minimumSizeHint() const
{
    // An empty table still asks for the height of one row, and a long one for no more than
    // kRowsLeast rows; the rest is scrolled.
    const int rows = std::clamp(rowCount(), 1, kRowsLeast);
    const int height = 2 * frameWidth() +
                       (horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height()) +
                       rows * verticalHeader()->defaultSectionSize() + horizontalScrollBar()->sizeHint().height();
    return {QTableWidget::minimumSizeHint().width(), height};
}

ReportItem CBaseReportView::ItemGet(int row, int column) const
{
    ReportItem record;
    const QTableWidgetItem* cell = item(row, column);
    if (cell == nullptr) return record;
    record.row = row;
    record.column = column;
    // checkState() reads Unchecked for a cell without a check box too, so whether there is one is
    // told by the role holding data.
    record.hasCheck = cell->data(Qt::CheckStateRole).isValid();
    record.checked = cell->checkState() == Qt::Checked;
    record.text = cell->text();
    return record;
}

void CBaseReportView::OnInitialUpdate()
{
    if (CBaseFrame* frame = FrameOf(this)) frame->PlacementRestore();
}

bool CBaseReportView::_CheckHit(const QModelIndex& index, const QPoint& position)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // The style lays out a check box only when this feature is set, and initViewItemOption knows
    // nothing of the single cell.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect check = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    return check.contains(position);
}

bool CBaseReportView::viewportEvent(QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return QTableWidget::viewportEvent(event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint position = mouse->position().toPoint();
    const QModelIndex index = indexAt(position);
    if (!index.isValid()) return QTableWidget::viewportEvent(event);
    // The event ends here, so a double click on a check box reports the double click and does not
    // toggle a second time.
    if (type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
        ItemDoubleClick(ItemGet(index.row(), index.column()));
        return true;
    }
    if (mouse->button() == Qt::RightButton) {
        ItemRightClick(ItemGet(index.row(), index.column()));
        return true;
    }
    if (mouse->button() != Qt::LeftButton) return QTableWidget::viewportEvent(event);
    QTableWidgetItem* cell = item(index.row(), index.column());
    if (cell != nullptr && cell->data(Qt::CheckStateRole).isValid() && _CheckHit(index, position)) {
        // The box is toggled before the record is read, so the hook sees the new state. Returning
        // true keeps the base class from toggling it again or changing the selection.
        cell->setCheckState(cell->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        ItemCheckToggle(ItemGet(index.row(), index.column()));
        return true;
    }
    // The hook runs before the base class handles the press, so the selection is still the
    // previous one at this point.
    ItemClick(ItemGet(index.row(), index.column()));
    return QTableWidget::viewportEvent(event);
}

} // namespace Orvik::Quorvane

/*
 * An MDI window that keeps its document informed of where it stands. It enters itself in the
 * document's list of frames on construction and leaves it on destruction. Moves, resizes and state
 * changes write the placement to the document, and PlacementRestore applies the stored one again.
 * Closing is left to the document, which may refuse it. Without a document, storing and restoring
 * do nothing and closing follows Qt.
 */
#include "Shell/BaseFrame.h"

#include <QCloseEvent>
#include <QMdiArea>

#include "Shell/BaseDoc.h"
#include "Ui/WindowOnScreen.h"

namespace Orvik::Quorvane {

CBaseFrame::CBaseFrame(CBaseDoc& document, QWidget* parent) : QMdiSubWindow(parent), _document(&document)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    document.FrameAdd(this);
}

CBaseFrame::~CBaseFrame()
{
    if (_document != nullptr) _document->FrameRemove(this);
}

Placement CBaseFrame::PlacementRead() const
{
    Placement placement;
    placement.show = isMinimized() ? Placement::Minimised : isMaximized() ? Placement::Maximised : Placement::Normal;
    // The normal rectangle: the geometry the frame returns to when restored.
    const QRect normal = Ui::WindowPlaceGet(*this);
    // The right and bottom edges are exclusive, unlike QRect::right(): left 10 and width 200 store
    // right 210, from which PlacementRestore gets width 200 back.
    placement.left = normal.left();
    placement.top = normal.top();
    placement.right = normal.left() + normal.width();
    placement.bottom = normal.top() + normal.height();
    return placement;
}

void CBaseFrame::PlacementRestore()
{
    if (_document == nullptr || mdiArea() == nullptr) return;
    const Placement placement = _document->PlacementGet();
    if (!placement.Applies(mdiArea()->viewport()->rect())) return;
    // The calls below raise move, resize and state events; without the flag, a half-applied
    // placement would overwrite the stored one.
    _restoring = true;
    setGeometry(placement.left, placement.top, placement.right - placement.left, placement.bottom - placement.top);
    if (placement.show == Placement::Minimised)
        showMinimized();
    else if (placement.show == Placement::Maximised)
        showMaximized();
    _restoring = false;
}

void CBaseFrame::_PlacementStore()
{
    if (_document == nullptr || _restoring || !isVisible()) return;
    _document->PlacementSet(PlacementRead());
}

void CBaseFrame::closeEvent(QCloseEvent* event)
{
    if (_document == nullptr) return QMdiSubWindow::closeEvent(event);
    CBaseDoc* document = _document;
    if (!document->CanCloseFrame(this)) return event->ignore();
    event->ignore(); // the document closes its frames itself
    document->OnCloseDocument();
}

void CBaseFrame::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    _PlacementStore();
}

void CBaseFrame::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    _PlacementStore();
}

void CBaseFrame::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) _PlacementStore();
}

} // namespace Orvik::Quorvane

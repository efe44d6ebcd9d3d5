/*
 * Builds the editor's window as a splitter with the form view on the left and the tree on the
 * right, fills the tree as the last step, and sends move, resize and change events straight to
 * QMdiSubWindow, past CBaseFrame.
 */
#include "Admin/AdminFrame.h"

#include <QMdiSubWindow>
#include <QSplitter>

#include "Admin/AdminDoc.h"
#include "Admin/AdminTreeView.h"

namespace Orvik::Quorvane::Admin {

namespace {

// The panes' first size, in pixels.
constexpr int PaneSize = 100;

} // namespace

CAdminView::CAdminView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AdminView"));
}

CAdminFrame::CAdminFrame(CAdminDoc& document, QWidget* parent)
    : CBaseFrame(document, parent), _splitter(new QSplitter(Qt::Horizontal, this)), _form(new CAdminView(_splitter)),
      _tree(new CAdminTreeView(document, _splitter))
{
    _form->resize(PaneSize, PaneSize);
    _tree->resize(PaneSize, PaneSize);
    // addWidget moves a child the splitter already has to the end, so these two calls fix the form
    // at index 0 and the tree at index 1.
    _splitter->addWidget(_form);
    _splitter->addWidget(_tree);
    setWidget(_splitter);
    _tree->OnInitialUpdate();
}

// Moves are no change of this document: no placement is kept.
void CAdminFrame::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
}

void CAdminFrame::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
}

void CAdminFrame::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
}

} // namespace Orvik::Quorvane::Admin

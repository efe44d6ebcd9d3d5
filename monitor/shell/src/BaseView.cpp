/*
 * A plain widget view that, on its initial update, has the frame around it restore its placement.
 */
#include "Shell/BaseView.h"

#include "Shell/BaseFrame.h"

namespace Orvik::Quorvane {

CBaseView::CBaseView(CBaseDoc* document, QWidget* parent) : QWidget(parent), _document(document) {}

void CBaseView::OnInitialUpdate()
{
    if (CBaseFrame* frame = FrameOf(this)) frame->PlacementRestore();
}

// Climbs the parent chain to the nearest frame; null if there is none or view is null.
CBaseFrame* FrameOf(QWidget* view)
{
    for (QWidget* parent = view != nullptr ? view->parentWidget() : nullptr; parent != nullptr;
         parent = parent->parentWidget())
        if (auto* frame = qobject_cast<CBaseFrame*>(parent)) return frame;
    return nullptr;
}

} // namespace Orvik::Quorvane

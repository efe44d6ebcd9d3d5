/*
 * Joins the chart core, which holds the model, to the widget that draws it. Refresh requests from
 * the core and from colour changes go through one pacer, which calls RefreshRun_, while resizing
 * passes the new plot width to the core and redraws at once. The core has to exist before the
 * widget, which takes its model.
 */
#include "Input/ChartView.h"

#include <QVBoxLayout>
#include <stdexcept>
#include <vector>

#include "Chart/ChartWidget.h"
#include "Input/EngineNodes.h"
#include "Shell/Engine.h"
#include "Shell/Units.h"

namespace Orvik::Quorvane {

namespace {

ChartUnitRules ShellUnitRules()
{
    ChartUnitRules rules;
    rules.valueInRange = UnitValueInRange;
    rules.fullName = [](Unit::Type unit) { return UnitName(unit, true); };
    return rules;
}

} // namespace

CChartView::CChartView(CBaseDoc* document, Input::IChartDocument& chartDocument, QWidget* parent)
    : CBaseView(document, parent), _refresh([this] { RefreshRun_(); })
{
    // Asked on the buffer manager thread: the pacer queues, never waits.
    _core = std::make_unique<CChartViewCore>(chartDocument, Input::EngineNode, ShellUnitRules(),
                                             [this] { _refresh.Request(); });
    _widget = new Chart::CChartWidget(_core->ModelGet(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_widget);
    connect(_widget, &Chart::CChartWidget::SeriesColorChanged, this, [this] { _refresh.Request(); });
    _core->Create();
}

CChartView::~CChartView()
{
    // The core goes first because its callback asks the pacer; stopping the pacer first would
    // leave a requester running.
    _core->Stop();
    _refresh.Stop();
}

int CChartView::PlotWidthGet() const
{
    return _core->PlotWidthGet();
}

void CChartView::RefreshRun_()
{
    // The widget is redrawn only when the core reports that it has something to show.
    if (_core->Refresh()) _widget->Refresh();
}

void CChartView::resizeEvent(QResizeEvent* event)
{
    CBaseView::resizeEvent(event);
    // The layout has sized the widget already.
    _core->PlotWidthSet(_widget->PlotWidthGet());
    _core->SizeApply(width());
    _widget->Refresh();
}

} // namespace Orvik::Quorvane

#include "Input/InputWnd.h"

#include <algorithm>

#include <QDockWidget>
#include <QMainWindow>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>

#include "Input/ChartBar.h"
#include "Input/InputChart.h"
#include "Input/InputDoc.h"
#include "Input/InputReport.h"
#include "Input/TimerBar.h"
#include "Input/UnitBar.h"

namespace Orvik::Quorvane::Input {

CInputWnd::CInputWnd(CInputDoc& document, QWidget* parent) : CBaseFrame(document, parent), _inner(new QMainWindow)
{
    _inner->setWindowFlags(Qt::Widget);
    _inner->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    _timerBar = new CTimerBar;
    _unitBar = new CUnitBar([this] { _timerBar->Restart(); });
    _chartBar = new CChartBar([this]() -> IChartDocument* {
        auto* document = dynamic_cast<CInputDoc*>(DocumentGet());
        return document;
    });
    _bars = {Bar_(QStringLiteral("TimerBar"), _timerBar), Bar_(QStringLiteral("UnitBar"), _unitBar),
             Bar_(QStringLiteral("ChartBar"), _chartBar)};
    for (QToolBar* bar : _bars)
        _inner->addToolBar(Qt::TopToolBarArea, bar);

    _chart = new CInputChart(document, *_timerBar, *_unitBar);
    _inner->setCentralWidget(_chart);

    _reportBar = new QDockWidget(QString::fromLatin1(ReportTitle));
    _reportBar->setObjectName(QStringLiteral("ReportBar"));
    _reportBar->setAllowedAreas(Qt::AllDockWidgetAreas);
    _report = new CInputReport(document);
    _reportBar->setWidget(_report);
    _reportBar->resize(200, 200);
    _inner->addDockWidget(Qt::BottomDockWidgetArea, _reportBar);
    _inner->resizeDocks({_reportBar}, {200}, Qt::Vertical);
    setWidget(_inner);

    _report->OnInitialUpdate();
    _chart->OnInitialUpdate(*this);
    setWindowState(Qt::WindowMaximized);
}

CInputWnd::~CInputWnd()
{
    // The views first, while the bars they observe still exist.
    delete std::exchange(_chart, nullptr);
    delete std::exchange(_report, nullptr);
}

void CInputWnd::showEvent(QShowEvent* event)
{
    CBaseFrame::showEvent(event);
    if (std::exchange(_shown, true)) return;
    if (QWidget* area = parentWidget()) area->installEventFilter(this);
    BarsArrange_();
    // Maximised while still hidden, the frame fills the area but its window
    // keeps the size it had: lay it out again once it shows, with the
    // report at its starting height.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Closed meanwhile: its document is gone and it stays hidden.
            if (DocumentGet() == nullptr) return;
            if (isMaximized()) {
                showNormal();
                showMaximized();
            }
            _inner->resizeDocks({_reportBar}, {200}, Qt::Vertical);
        },
        Qt::QueuedConnection);
}

bool CInputWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) BarsArrange_();
    return CBaseFrame::eventFilter(watched, event);
}

void CInputWnd::resizeEvent(QResizeEvent* event)
{
    CBaseFrame::resizeEvent(event);
    if (_shown) BarsArrange_();
}

// Side by side the bars need more room than the window has beside the
// workspace bar at the program's first size: the window, no narrower than
// its bars, would reach past the area and lose its right side (bars, legend
// and all). Where they do not fit side by side, a bar starts a line of its
// own. Bars the user moved elsewhere are left as they are.
void CInputWnd::BarsArrange_()
{
    const QWidget* area = parentWidget();
    if (area == nullptr) return;
    for (const QToolBar* bar : _bars)
        if (_inner->toolBarArea(bar) != Qt::TopToolBarArea || bar->isFloating() || bar->isHidden()) return;
    const int room = std::min(area->width(), width()) - (width() - _inner->width());
    const int spacing = _inner->style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, _inner);
    int line = 0;
    for (std::size_t index = 0; index < _bars.size(); ++index) {
        QToolBar* bar = _bars[index];
        const int wanted = bar->sizeHint().width() + spacing;
        const bool own = index > 0 && line + wanted > room;
        line = own ? wanted : line + wanted;
        if (index == 0 || own == _inner->toolBarBreak(bar)) continue;
        if (own)
            _inner->insertToolBarBreak(bar);
        else
            _inner->removeToolBarBreak(bar);
    }
    // Kept as wide as the bars were, a maximised window fills the area again
    // once they are laid out anew (where it can: never narrower than they are).
    if (isMaximized() && width() > area->width())
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QWidget* area = parentWidget();
                if (!isMaximized() || area == nullptr || width() <= area->width() ||
                    minimumSizeHint().width() > area->width())
                    return;
                // The report keeps its height through the round.
                const int report = _reportBar->height();
                showNormal();
                showMaximized();
                _inner->resizeDocks({_reportBar}, {report}, Qt::Vertical);
            },
            Qt::QueuedConnection);
}

QToolBar* CInputWnd::Bar_(const QString& name, QWidget* content)
{
    auto* bar = new QToolBar(name);
    bar->setObjectName(name);
    bar->setMovable(true);
    bar->addWidget(content);
    return bar;
}

QByteArray CInputWnd::BarLayoutSave() const
{
    return _inner->saveState();
}

void CInputWnd::BarLayoutApply(const QByteArray& layout)
{
    if (!layout.isEmpty()) _inner->restoreState(layout);
}

void CInputWnd::OnReportToggle()
{
    _reportBar->setVisible(_reportBar->isHidden());
}

bool CInputWnd::ReportShownGet() const
{
    return !_reportBar->isHidden();
}

} // namespace Orvik::Quorvane::Input

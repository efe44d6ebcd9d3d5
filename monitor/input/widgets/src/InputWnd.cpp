#include "Input/InputWnd.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QShowEvent>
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
    _inner->addToolBar(Qt::TopToolBarArea, Bar_(QStringLiteral("TimerBar"), _timerBar));
    _inner->addToolBar(Qt::TopToolBarArea, Bar_(QStringLiteral("UnitBar"), _unitBar));
    _inner->addToolBar(Qt::TopToolBarArea, Bar_(QStringLiteral("ChartBar"), _chartBar));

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

// The view that hosts the chart widget and draws the live values of the
// monitored inputs. Its operations and lock live in CChartViewCore; this
// class gives it the widget, the device engine and a coalesced refresh on the
// user interface thread (once a second at the most, Ui::CRefreshPacer;
// never waited for).
#pragma once

#include <memory>

#include "Input/ChartDocument.h"
#include "Input/ChartViewCore.h"
#include "Shell/BaseView.h"
#include "Shell/DeviceAccess.h"
#include "Ui/RefreshPacer.h"

namespace Orvik::Chart {
class CChartWidget;
}

namespace Orvik::Quorvane {

class CBaseDoc;

class CChartView : public CBaseView {
    Q_OBJECT
public:
    /// Opens a device access (device_access_error passes on) and sets the
    /// chart up; the first refresh applies the value-axis settings.
    CChartView(CBaseDoc* document, Input::IChartDocument& chartDocument, QWidget* parent = nullptr);
    /// Stops the core first: no update runs into a view being destroyed.
    ~CChartView() override;

    CChartViewCore& Core() { return *_core; }
    Chart::CChartWidget& Widget() { return *_widget; }
    int PlotWidthGet() const;
    int SeriesCountGet() const { return _core->SeriesCountGet(); }
    /// A plot a user can read, title, axes and legend around it: what a
    /// window arranged for the chart asks for it.
    QSize sizeHint() const override { return {480, 300}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void RefreshRun_();

    CDeviceAccess _access;
    Ui::CRefreshPacer _refresh; // before the core, which asks it from the buffer's thread
    Chart::CChartWidget* _widget = nullptr;
    std::unique_ptr<CChartViewCore> _core;
};

} // namespace Orvik::Quorvane

// The input monitor's chart bar (template 103): "&X Axis Settings" and
// "&Y Axis Settings" for the frame's active monitor.
#pragma once

#include <QWidget>
#include <functional>

#include "Input/ChartDocument.h"

class QPushButton;

namespace Orvik::Quorvane::Input {

class CChartBar : public QWidget {
    Q_OBJECT
public:
    enum Control : int { XAxisSettings = 1122, YAxisSettings = 1183 };
    /// The frame's active monitor; null when there is none.
    using ActiveDocument = std::function<IChartDocument*()>;

    explicit CChartBar(ActiveDocument active, QWidget* parent = nullptr);

private:
    void XAxisClicked_();
    void YAxisClicked_();

    ActiveDocument _active;
};

} // namespace Orvik::Quorvane::Input

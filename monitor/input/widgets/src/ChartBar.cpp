/*
 * Turns a click on either of two buttons into an edit of the chart document that is active at that
 * moment. The document is looked up anew on each click and not stored, and the edit routine gets a
 * callback that runs the matching dialog and reports whether it was accepted.
 */
#include "Input/ChartBar.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "Input/ChartBarActions.h"
#include "Input/ChartDialogWidget.h"
#include "Input/YAxisSettingsDlgWidget.h"
#include "Ui/UiServices.h"

namespace Orvik::Quorvane::Input {

CChartBar::CChartBar(ActiveDocument active, QWidget* parent) : QWidget(parent), _active(std::move(active))
{
    auto* x = new QPushButton("&X Axis Settings");
    auto* y = new QPushButton("&Y Axis Settings");
    x->setObjectName(QString::number(XAxisSettings));
    y->setObjectName(QString::number(YAxisSettings));
    // Enter in the bar presses no button.
    x->setAutoDefault(false);
    y->setAutoDefault(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(x);
    layout->addWidget(y);
    connect(x, &QPushButton::clicked, this, &CChartBar::XAxisClicked_);
    connect(y, &QPushButton::clicked, this, &CChartBar::YAxisClicked_);
}

void CChartBar::XAxisClicked_()
{
    // Tested before it is called, so an unset provider and a null document both end the click with
    // no dialog.
    IChartDocument* document = _active ? _active() : nullptr;
    if (!document) return;
    XAxisSettingsEdit(*document, CChartMemory::Program(), [this](CChartDialog& logic) {
        CChartDialogWidget dialog(logic, this);
        return Ui::DialogRun(dialog) == QDialog::Accepted;
    });
}

void CChartBar::YAxisClicked_()
{
    IChartDocument* document = _active ? _active() : nullptr;
    if (!document) return;
    // The dialog lives only inside the callback, so it must not outlive the logic object it refers
    // to.
    YAxisSettingsEdit(*document, [this](CYAxisSettingsDlg& logic) {
        CYAxisSettingsDlgWidget dialog(logic, this);
        return Ui::DialogRun(dialog) == QDialog::Accepted;
    });
}

} // namespace Orvik::Quorvane::Input

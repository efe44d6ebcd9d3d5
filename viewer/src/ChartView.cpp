/*
 * Joins the chart widget to the viewer's document. CViewerChart writes into the model it shares
 * with the widget, so each change here is followed by Refresh to show it. Colours pass both ways:
 * a load gives the document the series colours, and a recolouring in the widget goes back to the
 * document. The decimals of the y axes are kept in the profile and read anew for each load and
 * settings dialog.
 */
#include "Viewer/ChartView.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "Chart/ChartWidget.h"
#include "Profile/Profile.h"
#include "Ui/UiServices.h"
#include "Viewer/ViewerDoc.h"
#include "Viewer/YAxisSettingsDialog.h"

namespace Orvik::Quorvane::Viewer {

namespace {

// Empty when nothing is stored, which keeps an unset entry apart from a stored 0.
std::optional<int> YDecimalsRead()
{
    const Profile::CProfile profile(QString::fromLatin1(Profile::Viewer));
    if (!profile.Contains(Profile::Settings, Profile::YDecimal)) return std::nullopt;
    return profile.IntegerGet(Profile::Settings, Profile::YDecimal, 0);
}

} // namespace

// _chart takes its model from _widget, so _widget must stay declared before _chart in the class:
// members are initialised in that order.
CChartView::CChartView(CQVViewerDoc& document, QWidget* parent)
    : QWidget(parent), _document(document), _widget(new Chart::CChartWidget(nullptr, this)),
      _chart(_widget->ModelShared())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_widget);
    _widget->CommandAdd(CViewerChart::YAxisCommand, QString::fromLatin1(CViewerChart::YAxisCaption));
    connect(_widget, &Chart::CChartWidget::CommandIssued, this, [this](int id) {
        if (id == CViewerChart::YAxisCommand) YAxisSettings();
    });
    connect(_widget, &Chart::CChartWidget::SeriesColorChanged, this, [this](int series, quint32 colour) {
        // The document is updated before the signal, so a receiver that reads the colours from it
        // finds the new one.
        _document.ColourSet(series, colour);
        emit ColoursChanged();
    });
    ChartReset();
}

void CChartView::ChartReset()
{
    _chart.Reset();
    _widget->Refresh();
}

void CChartView::DataLoad()
{
    std::optional<int> decimals = YDecimalsRead();
    _document.ColoursSet(_chart.DataLoad(_document.Data(), decimals));
    _widget->Refresh();
}

void CChartView::SeriesHide(int series)
{
    _chart.SeriesShow(series, false);
    _widget->Refresh();
}

void CChartView::SeriesShow(int series)
{
    _chart.SeriesShow(series, true);
    _widget->Refresh();
}

std::uint32_t CChartView::SeriesColorGet(int series) const
{
    return _chart.SeriesColorGet(series);
}

void CChartView::YAxisSettings()
{
    CYAxisSettingsDialog dialog(_chart.YSettingsGet(YDecimalsRead()), this);
    if (Ui::DialogRun(dialog) != QDialog::Accepted) return;
    // The reference points into the dialog, which lives until this method returns.
    const CViewerChart::YSettings& settings = dialog.SettingsGet();
    _chart.YSettingsApply(settings);
    Profile::CProfile profile(QString::fromLatin1(Profile::Viewer));
    profile.IntegerSet(Profile::Settings, Profile::YDecimal, settings.decimals);
    _widget->Refresh();
}

void CChartView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _document.chartWidth = event->size().width();
    _document.chartHeight = event->size().height();
}

} // namespace Orvik::Quorvane::Viewer

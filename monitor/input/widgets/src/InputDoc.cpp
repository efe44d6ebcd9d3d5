/*
 * Keeps the list of watched inputs and the chart, unit and layout settings of one monitor window,
 * and writes them to and reads them from a stream. Inputs enter on a new document, on loading or
 * one at a time through InputInsert; the last way also notifies the observers of InputSubject, and
 * InputRemove does the same on the way out. ClosingSubject carries the news of closing and of
 * changed chart settings. Both sets of aspects are published in the constructor before its own
 * observer attaches. The chart and report are looked up through the frames each time and may be
 * absent.
 */
#include "Input/InputDoc.h"

#include <algorithm>
#include <stdexcept>

#include <QWidget>

#include "HAL/Device.h"
#include "Input/ChartMemory.h"
#include "Input/EngineNodes.h"
#include "Input/InputChart.h"
#include "Input/InputMonitorFile.h"
#include "Input/InputReport.h"
#include "Input/Points.h"
#include "Profile/Profile.h"
#include "Shell/BaseFrame.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Engine.h"
#include "Shell/Units.h"
#include "Ui/UiServices.h"
#include "input/DifferentialThermocouple.h"

namespace Orvik::Quorvane::Input {

namespace {

QString CurrentConfigurationPath()
{
    return Profile::CProfile().TextGet(Profile::Settings, Profile::ConfigurationPath);
}

// Compares object addresses, not ids. The lambda keeps a bare pointer, so it must not outlive the
// handle it was made from.
auto Same(const xstl::handle<IO::AInput>& input)
{
    return [object = input.get()](const xstl::handle<IO::AInput>& other) { return other.get() == object; };
}

// The search goes through nested children too, so a report inside a dock widget is found. Null
// when no frame holds such a view.
template <class View> View* FirstView(const CBaseDoc& document)
{
    for (CBaseFrame* frame : document.FramesGet())
        if (View* view = frame->findChild<View*>()) return view;
    return nullptr;
}

} // namespace

CInputDoc::CInputDoc()
    : _panelPlacement(InputMonitorFile::PanelPlacementDefault),
      _displayUnit(static_cast<Unit::Type>(DefUnitsProfileGet())), _columnWidth(InputMonitorFile::ColumnWidthDefault),
      _closingObserver(*this, &CInputDoc::ClosingSeen_)
{
    InputSubject::publish(AspectInputInsert);
    InputSubject::publish(AspectInputRemove);
    ClosingSubject::publish(AspectChartSettings);
    // First of the closing observers: records that the views were told.
    ClosingSubject::attach(AspectClosing, &_closingObserver);
    CChartMemory::Program().MonitorConstructed();
}

CInputDoc::~CInputDoc()
{
    // A document deleted without a close (the program ending) still lets
    // its views let go of it first.
    if (!_closingSeen) ClosingSubject::notify(AspectClosing);
    CChartMemory::Program().MonitorDestroyed(_settings.MemoryShare);
}

CInputDoc* CInputDoc::Create(bool addToWorkspace)
{
    return dynamic_cast<CInputDoc*>(CBaseDoc::DocumentCreate(QStringLiteral(".qvi"), addToWorkspace));
}

void CInputDoc::ReminderCheck_(const IO::AInput& input)
{
    if (_reminderShown) return;
    if (dynamic_cast<const Orvik::Input::Implementation::CDifferentialThermocouple*>(&input) == nullptr) return;
    _reminderShown = true;
    Ui::MessageBox(QString::fromLatin1(DifferentialReminder), Ui::Buttons::Ok, Ui::Icon::Warning);
}

bool CInputDoc::OnNewDocument()
{
    if (!CBaseDoc::OnNewDocument()) return false;
    _reminderShown = false;
    // A new monitor starts with the user-visible inputs of the engine. They are put in the list
    // directly, so no insert notification goes out here.
    for (const auto& input : EngineInputs()) {
        if (!input->IsUserVisible()) continue;
        _inputs.push_back(input);
        ReminderCheck_(*input);
    }
    SetModifiedFlag(true);
    return true;
}

void CInputDoc::OnCloseDocument()
{
    // The flag keeps the views from being told twice: once here and again by the destructor.
    if (!_closingSeen) ClosingSubject::notify(AspectClosing);
    CBaseDoc::OnCloseDocument();
}

void CInputDoc::Store(std::ostream& stream)
{
    CBaseDoc::Store(stream);
    InputMonitorFile file;
    const QString current = CurrentConfigurationPath();
    const QString own = _configurationPath.Get();
    // The document's own path wins when it is set; an empty one falls back to the configuration in
    // the profile.
    file.configurationPath = (!own.isEmpty() && own != current ? own : current).toStdString();
    file.barLayout.assign(_barLayout.begin(), _barLayout.end());
    for (const auto& input : _inputs)
        file.ids.push_back(IdOf(*input));
    file.columnWidth = _columnWidth;
    file.settings = _settings;
    file.panelPlacement = _panelPlacement;
    file.displayUnit = _displayUnit;
    file.Write(stream);
}

void CInputDoc::Load(std::istream& stream)
{
    CBaseDoc::Load(stream);
    InputMonitorFile file;
    file.Read(stream);
    // Checked before any member of this class is assigned, so a monitor saved for another
    // configuration leaves them as they were.
    if (QString::fromStdString(file.configurationPath) != CurrentConfigurationPath()) throw InputMonitor;

    std::vector<xstl::handle<IO::AInput>> inputs;
    // An id the engine rejects costs one message box and is skipped, and the others still load.
    // Repeated inputs are dropped: ids 3, 5, 3 give two entries, in the order 3, 5.
    for (const std::uint16_t id : file.ids) {
        try {
            const auto input = EngineInput(id);
            if (std::find_if(inputs.begin(), inputs.end(), Same(input)) == inputs.end()) inputs.push_back(input);
        } catch (const std::invalid_argument&) {
            Ui::MessageBox(QString::fromLatin1(InvalidInputText));
        }
    }
    ChartSettings settings = file.settings;
    // Validated on a copy, before the assignments to the members begin.
    settings.Validate();
    _barLayout = QByteArray(file.barLayout.data(), static_cast<qsizetype>(file.barLayout.size()));
    _inputs = std::move(inputs);
    _columnWidth = file.columnWidth;
    _panelPlacement = file.panelPlacement;
    _displayUnit = static_cast<Unit::Type>(file.displayUnit);
    // The share chart memory returns replaces the one in the file. The destructor hands the share
    // in _settings back, so the two must stay in step.
    settings.MemoryShare = CChartMemory::Program().ShareLoaded(settings.MemoryShare);
    _settings = settings;
    for (const auto& input : _inputs)
        ReminderCheck_(*input);
}

void CInputDoc::ConfigurationPathSet(CSetOnceString path)
{
    _configurationPath.Set(path.Get());
}

void CInputDoc::InputInsert(const xstl::handle<IO::AInput>& input)
{
    // An input already in the list is not added again and does not mark the document as modified,
    // but its observers are still notified.
    if (std::find_if(_inputs.begin(), _inputs.end(), Same(input)) == _inputs.end()) {
        _inputs.push_back(input);
        SetModifiedFlag(true);
    }
    try {
        InputSubject::notify(AspectInputInsert, input);
    } catch (const std::invalid_argument& e) {
        // The text "Input" means that the input was refused: it is taken out again, with a remove
        // notification, before the exception goes on. Any other text leaves it in the list.
        // CInputReport::ItemClick tests the same text, so the two must change together.
        if (std::string(e.what()) == "Input") InputRemove(input);
        throw;
    }
}

void CInputDoc::InputRemove(const xstl::handle<IO::AInput>& input)
{
    const auto found = std::find_if(_inputs.begin(), _inputs.end(), Same(input));
    if (found == _inputs.end()) throw std::invalid_argument("Item");
    // Erased before the notification, so observers that read the list no longer find the input. An
    // unknown input throws above with nothing changed.
    _inputs.erase(found);
    InputSubject::notify(AspectInputRemove, input);
    SetModifiedFlag(true);
}

// Refreshes the stored settings from the live chart and engine before returning them, so a call
// can change _settings. It does not mark the document as modified.
ChartSettings CInputDoc::ChartSettingsGet()
{
    if (CInputChart* chart = ChartGet()) {
        // A chart not laid out yet has no plot width: the last one stays.
        const int width = chart->PlotWidthGet();
        if (width > 0) _settings.PlotWidth = width;
        _settings.SeriesCount = chart->SeriesCountGet();
    }
    if (IEngine* engine = CDeviceAccess::EngineGet()) {
        for (const auto& connection : engine->ConnectionEnumerate()) {
            const double interval = connection->GetScanInterval();
            // The first connection with a positive interval decides: 0, 0.5 and 2 give 0.5. With
            // none, the previous interval stays.
            if (interval > 0.0) {
                _settings.ScanInterval = static_cast<float>(interval);
                break;
            }
        }
    }
    return _settings;
}

void CInputDoc::ChartSettingsSet(const ChartSettings& settings, bool notify)
{
    _settings = settings;
    SetModifiedFlag(true);
    if (notify) ClosingSubject::notify(AspectChartSettings);
}

void CInputDoc::ReportColorsSet(const std::map<unsigned short, std::uint32_t>& colours)
{
    if (CInputReport* report = ReportGet()) report->ColorsSet(colours);
}

std::int32_t CInputDoc::YDecimalsProfileGet(std::int32_t fallback) const
{
    return Profile::CProfile().IntegerGet(Profile::Settings, Profile::YDecimal, fallback);
}

void CInputDoc::YDecimalsProfileSet(std::int32_t decimals)
{
    Profile::CProfile().IntegerSet(Profile::Settings, Profile::YDecimal, decimals);
}

void CInputDoc::ReportCopy()
{
    if (CInputReport* report = ReportGet()) report->ClipboardCopy();
}

void CInputDoc::ReportColumnWidthSet(std::int32_t width)
{
    _columnWidth = width;
    SetModifiedFlag(true);
}

CInputChart* CInputDoc::ChartGet() const
{
    return FirstView<CInputChart>(*this);
}

CInputReport* CInputDoc::ReportGet() const
{
    return FirstView<CInputReport>(*this);
}

} // namespace Orvik::Quorvane::Input

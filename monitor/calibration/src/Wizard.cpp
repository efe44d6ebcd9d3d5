/*
 * Fits a user calibration line to inputs from one or two reference points, and writes or reads
 * such lines as a file. The selection calls keep inputs, reference and compatibleUnits in step;
 * GatherBegin then sizes the point tables, Acquire fills one point at a time and CalibrationsApply
 * turns them into lines on the inputs. CalibrationFileWrite comes after it, since it reads the
 * calibrations back from the inputs and gives those just calibrated a new comment. Temperatures
 * are held in kelvin and converted to the chosen units for the texts.
 */
#include "Calibration/Wizard.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include <QString>

#include "Plintho/Debug.h"
#include "Plintho/File/AtomicFile.h"
#include "Shell/Application.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Engine.h"
#include "Shell/MainFrame.h"
#include "Shell/Units.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane::Calibration {

namespace {

constexpr char LineEnd[] = "\r\n";

// The user reads the points numbered from 1, on every page.
std::string PointNumber(int k)
{
    return std::to_string(k + 1);
}

// What unit 256 gives: kelvin for temperatures, percent for humidity.
const std::set<Unit::Type> CalibratedUnits = {Unit::Celsius, Unit::Fahrenheit, Unit::Kelvin, Unit::Rankine,
                                              Unit::Percent};

std::string InputText(const IO::AIO& input)
{
    return "[\"" + AliasOf(input) + "\"," + std::to_string(IdOf(input)) + "]";
}

} // namespace

// Null when there is no application, so code that uses frame tests it first.
CMainFrame* MainFrameGet()
{
    CApplication* application = CApplication::Instance();
    return application ? application->MainFrameGet() : nullptr;
}

unsigned short IdOf(const IO::AIO& input)
{
    return static_cast<const tessel::Property::id<IO::AIO, unsigned short>&>(input).get();
}

std::string AliasOf(const IO::AIO& input)
{
    return static_cast<const tessel::Property::alias<IO::AIO>&>(input).get();
}

CWizard::CWizard(Inputs engineInputs, Unit::Type units, CCommentStore& comments, Clock clock)
    : units(units), frame(MainFrameGet()), _engineInputs(std::move(engineInputs)), _defaultUnits(units),
      _comments(comments), _clock(std::move(clock))
{
    // No input is chosen yet, so this opens the full set of calibrated units and replaces starting
    // units that lie outside it.
    UnitsRecompute();
}

void CWizard::UserCalibrationLoad(const std::string& path)
{
    CDeviceAccess access;
    Inputs all;
    if (IEngine* engine = CDeviceAccess::EngineGet()) engine->InputEnumerate(all);
    std::error_code error;
    // A missing file ends quietly, while one that exists but does not parse makes
    // CalibrationFileRead throw xstl::io_error.
    if (!std::filesystem::exists(path, error)) {
        Plintho::Debug::Output("Calibration file " + path + " not found; none loaded.\n");
        return;
    }
    CWizard wizard(all, static_cast<Unit::Type>(DefUnitsProfileGet()));
    // Hidden inputs are restored too; no selection check runs here.
    wizard.inputs = all;
    wizard.mode = LoadFile;
    wizard.points = 0;
    wizard.CalibrationFileRead(path);
}

InputHandle CWizard::InputGet(unsigned short id) const
{
    for (const InputHandle& input : _engineInputs)
        if (IdOf(*input) == id) return input;
    return InputHandle();
}

void CWizard::ModeSet(int newMode)
{
    mode = newMode;
    points = mode == OnePoint ? 1 : mode == TwoPoint ? 2 : 0;
}

// An id of 0 means the input has no reference. The ids found belong to probes that already serve
// as a reference, which both selection lists leave out.
std::set<unsigned short> CWizard::_ReferenceIds() const
{
    std::set<unsigned short> ids;
    for (const InputHandle& input : _engineInputs)
        if (const unsigned short id = input->GetReferenceID()) ids.insert(id);
    return ids;
}

Inputs CWizard::ListedGet() const
{
    const std::set<unsigned short> references = _ReferenceIds();
    Inputs listed;
    for (const InputHandle& input : _engineInputs) {
        if (!input->IsUserVisible() || references.count(IdOf(*input))) continue;
        // The chosen reference is not offered for calibration against itself.
        if (reference && reference.get() == input.get()) continue;
        listed.push_back(input);
    }
    return listed;
}

bool CWizard::IsChosen(const InputHandle& input) const
{
    return std::any_of(inputs.begin(), inputs.end(),
                       [&](const InputHandle& chosen) { return chosen.get() == input.get(); });
}

// Keeps the units shared with supported. An empty result returns false and leaves compatibleUnits
// as it was, so a refusal does not disturb the selection: {Celsius, Kelvin} against {Percent} is
// refused, while against {Kelvin, Percent} it becomes {Kelvin}.
bool CWizard::_Narrow(const std::set<Unit::Type>& supported)
{
    std::set<Unit::Type> common;
    std::set_intersection(compatibleUnits.begin(), compatibleUnits.end(), supported.begin(), supported.end(),
                          std::inserter(common, common.end()));
    if (common.empty()) return false;
    compatibleUnits = std::move(common);
    _UnitsKeep();
    return true;
}

// A unit still in the set stays. Otherwise the default returns if the set has it, or else the
// set's first unit is taken: with Celsius as default, narrowing to {Percent} switches to Percent.
void CWizard::_UnitsKeep()
{
    if (compatibleUnits.empty() || compatibleUnits.count(units)) return;
    units = compatibleUnits.count(_defaultUnits) ? _defaultUnits : *compatibleUnits.begin();
}

// Intersections can only shrink the set, so taking an input or the reference away means starting
// again from CalibratedUnits.
void CWizard::UnitsRecompute()
{
    // An empty intersection stops here: the set keeps what it had reached.
    compatibleUnits = CalibratedUnits;
    bool narrowed = true;
    for (const InputHandle& input : inputs)
        if (narrowed) narrowed = _Narrow(input->UnitsSupported());
    if (narrowed && reference) _Narrow(reference->UnitsSupported());
    _UnitsKeep();
}

// An empty text means the input is now chosen, or already was; a refusal changes nothing.
std::string CWizard::InputCheck(const InputHandle& input)
{
    if (IsChosen(input)) return {};
    if (!_Narrow(input->UnitsSupported()))
        return "That input can't be used because it's units aren't compatible with the currently selected ones";
    inputs.push_back(input);
    return {};
}

void CWizard::InputUncheck(const InputHandle& input)
{
    inputs.erase(std::remove_if(inputs.begin(), inputs.end(),
                                [&](const InputHandle& chosen) { return chosen.get() == input.get(); }),
                 inputs.end());
    UnitsRecompute();
}

// Each accepted candidate narrows compatibleUnits, and perhaps units, so a later one must share a
// unit with all those before it. The narrowing lasts until UnitsRecompute runs.
Inputs CWizard::ReferenceCandidatesGet()
{
    const std::set<unsigned short> references = _ReferenceIds();
    Inputs candidates;
    for (const InputHandle& input : _engineInputs) {
        if (!input->IsUserVisible() || references.count(IdOf(*input)) || IsChosen(input)) continue;
        if (!_Narrow(input->UnitsSupported())) continue;
        candidates.push_back(input);
    }
    return candidates;
}

void CWizard::ReferenceChoose(unsigned short id)
{
    const InputHandle input = InputGet(id);
    // Thrown before reference is touched, so the former choice stays.
    if (!input) throw std::invalid_argument("CUID");
    reference = input;
    UnitsRecompute();
}

void CWizard::ReferenceClear()
{
    reference = InputHandle();
    UnitsRecompute();
}

void CWizard::UnitsChoose(Unit::Type chosen)
{
    if (compatibleUnits.count(chosen)) units = chosen;
}

std::string CWizard::SelectNextCheck() const
{
    // The supported units tell the kinds apart: Percent marks humidity and Celsius temperature.
    // The reference takes no part in this test but does in the next.
    const bool humidity = std::any_of(inputs.begin(), inputs.end(),
                                      [](const InputHandle& input) { return input->UnitSupported(Unit::Percent); });
    const bool temperature = std::any_of(inputs.begin(), inputs.end(),
                                         [](const InputHandle& input) { return input->UnitSupported(Unit::Celsius); });
    if (humidity && temperature)
        return "It is not possible to calibrate both humidity and\ntemperature inputs at the same time.";
    Inputs all = inputs;
    if (reference) all.push_back(reference);
    const auto differential =
        std::count_if(all.begin(), all.end(), [](const InputHandle& input) { return UnitsAreDifferences(*input); });
    // Either none or all must be differences, the reference included: 1 of 3 is refused, 0 or 3 of
    // 3 pass.
    if (differential > 0 && differential < static_cast<long>(all.size()))
        return "It is not possible to calibrate differential and\nother temperature inputs at the same time.";
    return {};
}

bool CWizard::UnitsAreTemperature() const
{
    return UnitIsTemperature(units);
}

// The first input speaks for the whole selection, which holds because SelectNextCheck refuses a
// mixture.
bool CWizard::DifferentialGet() const
{
    return !inputs.empty() && UnitsAreDifferences(*inputs.front());
}

// A difference must not take the zero shift of an absolute temperature: 50 °F is held as 283.15 K,
// but a difference of 9 °F as 5 K. Humidity goes through unchanged.
double CWizard::HeldFrom(double value) const
{
    if (!UnitsAreTemperature()) return value;
    return *UnitConvert(units, Unit::Kelvin, value, DifferentialGet());
}

double CWizard::HeldTo(double held) const
{
    if (!UnitsAreTemperature()) return held;
    return *UnitConvert(Unit::Kelvin, units, held, DifferentialGet());
}

// Must run once the inputs and the mode are settled and before the first Acquire, whose at() calls
// throw on tables that are too small. Running it again discards the points acquired so far.
void CWizard::GatherBegin()
{
    referenceValues.assign(points, 0.0);
    measured.assign(inputs.size(), std::vector<double>(points, 0.0));
}

std::string CWizard::InstructionGet(int k)
{
    if (k < 0 || k >= 2) throw std::invalid_argument("Page Number");
    return "Calibration Point number " + PointNumber(k) + LineEnd + LineEnd +
           "Place the probes to be calibrated, together with the reference " +
           (k == 0 ? "device, into a steady environment."
                   : "device, into a steady environment different from the first.") +
           LineEnd + LineEnd + "Enter the value from the reference device in the window below. " +
           "If you are using one of the probes connected to this instrument " +
           "as a reference device, it will be read automatically." + LineEnd + LineEnd +
           "When the readings are stabilized, click on Acquire.";
}

std::string CWizard::Acquire(int k, double typed)
{
    // Thrown outside the try, so a bad index reaches the caller instead of becoming a message
    // about units.
    if (k < 0 || k >= points) throw std::invalid_argument("Page Number");
    // A typed value beyond what the units can hold (a difference for a
    // differential thermocouple) is refused before anything changes.
    if (!reference && !(DifferentialGet() ? UnitDifferenceInRange(units, typed) : UnitValueInRange(units, typed)))
        return "The reference value is out of range.";
    try {
        double value = HeldFrom(typed);
        // A chosen probe overrides the typed value. It is read in kelvin directly, the form
        // HeldFrom gives, so no conversion follows.
        if (reference) value = reference->Get(UnitsAreTemperature() ? Unit::Kelvin : units).first;
        // Readings are collected first and stored once all have succeeded, so a failure at the
        // last input leaves an earlier acquisition of this point whole.
        std::vector<double> readings;
        for (const InputHandle& input : inputs) {
            if (!input->UnitSupported(units)) throw std::invalid_argument("Type");
            input->Get(units);
            // This unit gives kelvin or percent, the same scale as the held reference value, so
            // the two can be fitted to each other.
            readings.push_back(input->Get(Unit::UserUncalibrated).first);
        }
        referenceValues.at(k) = value;
        for (std::size_t i = 0; i < inputs.size(); ++i)
            measured.at(i).at(k) = readings[i];
    } catch (const std::invalid_argument&) {
        return "One of the inputs does not support the selected units. Operation Canceled.";
    } catch (const xstl::unavailable&) {
        return "Readings aren't available from some of the inputs. Try to acquire again when they are.";
    }
    return {};
}

std::string CWizard::AcquiredGet(int k) const
{
    if (k < 0 || k >= points || k >= static_cast<int>(referenceValues.size())) return {};
    std::string text = "Acquired at point " + PointNumber(k) + " [" + UnitName(units, true) + "]:" + LineEnd +
                       "   Reference " + (reference ? InputText(*reference) : std::string("(manual)")) + " = " +
                       NumberText(HeldTo(referenceValues[k]));
    for (std::size_t i = 0; i < inputs.size() && i < measured.size(); ++i)
        text += std::string(LineEnd) + "   " + InputText(*inputs[i]) + " = " + NumberText(HeldTo(measured[i].at(k)));
    return text;
}

// A two-point slope is the reference difference over the measured difference: equal readings would
// divide by zero, and equal references would give slope 0, a constant output. One point needs no
// such test, as its slope is fixed at 1.
std::string CWizard::GatherNextCheck() const
{
    if (points < 2) return {};
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (measured[i][0] == measured[i][1])
            return "Input \"" + AliasOf(*inputs[i]) + "\" reads the same at both points.";
    if (referenceValues[0] == referenceValues[1]) return "Both reference values are the same.";
    return {};
}

std::string CWizard::SummaryGet() const
{
    std::string text = "Calibration Type: ";
    if (mode == OnePoint)
        text += "Single Point Calibration.";
    else if (mode == LoadFile)
        text += "Load User Calibration.";
    else
        text += "Multiple Point Calibration: " + std::to_string(points) + " points.";
    text += std::string(LineEnd) + LineEnd;
    if (mode == LoadFile) {
        text += std::string(LineEnd) + "Calibration file to use:" + LineEnd + calibrationFile + LineEnd +
                "The following inputs will be restored:" + LineEnd;
        for (const InputHandle& input : inputs)
            text += AliasOf(*input) + ":" + std::to_string(IdOf(*input)) + LineEnd;
        text += LineEnd;
    } else {
        text += "The following Inputs are to be calibrated: [alias, id]";
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            text += std::string(LineEnd) + LineEnd + "---|  " + InputText(*inputs[i]) + LineEnd + "   |";
            // The second limit covers tables shorter than points, so that no entry beyond their
            // end is read.
            for (int k = 0; k < points && k < static_cast<int>(measured.at(i).size()); ++k)
                text += std::string(LineEnd) + "   |-- Point " + PointNumber(k) + " was " +
                        NumberText(HeldTo(measured[i][k]));
            text += LineEnd;
        }
        text += std::string(LineEnd) + LineEnd + "Reference to be used: ";
        text += reference ? InputText(*reference) : "Manual value(s) [" + UnitName(units, true) + "]";
        text += " = ";
        for (int k = 0; k < points && k < static_cast<int>(referenceValues.size()); ++k)
            text += std::string(LineEnd) + PointNumber(k) + ": " + NumberText(HeldTo(referenceValues[k]));
        text += std::string(LineEnd) + LineEnd + "The selected inputs will now be calibrated" + LineEnd +
                "to read the reference values at those temperatures.";
    }
    return text + LineEnd + "Press Finish to complete...";
}

// The line maps measured values to reference values. References 280 and 300 with readings 281 and
// 297 give slope -20 / -16 = 1.25 and offset 280 - 1.25 * 281 = -71.25, so that 297 becomes 300.
// One point keeps slope 1: reference 300 and reading 298.5 give offset 1.5.
bool CWizard::CalibrationsApply()
{
    std::vector<IO::CCalibration> lines;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        double slope = 1.0;
        if (mode == TwoPoint)
            slope = (referenceValues.at(0) - referenceValues.at(1)) / (measured.at(i).at(0) - measured.at(i).at(1));
        const double offset = referenceValues.at(0) - slope * measured.at(i).at(0);
        // Checked for all inputs before the first is set, so false means that no calibration has
        // changed.
        if (!std::isfinite(slope) || !std::isfinite(offset)) return false;
        lines.push_back(LineCalibration(offset, slope));
    }
    _calibrated.clear();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        inputs[i]->UserCalibrationSet(lines[i]);
        _calibrated.push_back(IdOf(*inputs[i]));
    }
    // Until a file is written the file shown before no longer holds them.
    if (frame) frame->CalibrationUnsavedSet();
    return true;
}

// Writes every visible input of the engine, not just the chosen ones, so the file also carries the
// calibrations this run left alone.
void CWizard::CalibrationFileWrite(const std::string& path)
{
    const std::string stamp = TimeStamp(_clock());
    std::vector<CLine> lines;
    for (const InputHandle& input : _engineInputs) {
        if (!input->IsUserVisible()) continue;
        const unsigned short id = IdOf(*input);
        CLine line{id, input->UserCalibrationGet(), {}};
        // A just calibrated input gets the stamp, its alias and the reference values, such as "T0:
        // 25" for the first point. Others keep their stored comment, or get stamp and alias alone
        // when the store has none.
        if (std::find(_calibrated.begin(), _calibrated.end(), id) != _calibrated.end()) {
            line.comment = stamp + "\t" + AliasOf(*input) + "\t";
            for (int k = 0; k < points && k < static_cast<int>(referenceValues.size()); ++k)
                line.comment += "T" + std::to_string(k) + ": " + NumberText(HeldTo(referenceValues[k])) + "\t";
        } else if (const auto kept = _comments.Get(id)) {
            line.comment = *kept;
        } else {
            line.comment = stamp + "\t" + AliasOf(*input) + "\t";
        }
        lines.push_back(std::move(line));
    }
    // Saving comes first: if it throws, the comment store and the frame's file name stay as they
    // were.
    Plintho::File::CAtomicFile::Save(path, CalibrationFileText(lines, UnitsAreTemperature(), stamp));
    for (const CLine& line : lines)
        _comments.Set(line.id, line.comment);
    if (frame) frame->CalibrationFileSet(QString::fromStdString(path));
}

void CWizard::CalibrationFileRead(const std::string& path)
{
    // The whole file is parsed first, so an error throws before the comments or an input change.
    // The comments are then replaced even for ids that match no input.
    const std::vector<CLine> lines = CalibrationFileLoad(path);
    _comments.Replace(lines);
    for (const CLine& line : lines)
        for (const InputHandle& input : inputs)
            if (IdOf(*input) == line.id) {
                // A line without a matching input is skipped, an input without a line keeps its
                // calibration, and of two lines with the same id the later wins.
                input->UserCalibrationSet(line.calibration);
                break;
            }
    if (frame) frame->CalibrationFileSet(QString::fromStdString(path));
}

} // namespace Orvik::Quorvane::Calibration

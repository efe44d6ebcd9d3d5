// The calibration wizard's logic: which inputs are calibrated against what
// reference, the readings gathered at each point, the line each input gets
// as its user calibration, the summary, and the calibration file written or
// read at the end. The dialog (WizardDialog.h) only moves values in and out.
//
// Readings are taken in unit 256 (before the user calibration). Reference
// values and readings of temperature inputs are held in kelvin, those of a
// differential thermocouple as the difference (the same number in °C and
// kelvin), others (humidity) in the chosen units.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Calibration/CalibrationFile.h"
#include "io/AInput.h"
#include "io/Unit.h"
#include "xstl/handle.h"

namespace Orvik::Quorvane {
class CMainFrame;
}

namespace Orvik::Quorvane::Calibration {

using InputHandle = xstl::handle<IO::AInput>;
using Inputs = std::vector<InputHandle>;

class CWizard {
public:
    enum Mode : int { OnePoint = 0, TwoPoint = 1, LoadFile = 2 };
    /// The wizard buttons a page enables.
    enum Flag : int { Back = 1, Next = 2, Finish = 4 };

    /// `engineInputs`: every input of the device engine, ascending id;
    /// `units`: the "DefUnits" setting.
    CWizard(Inputs engineInputs, Unit::Type units, CCommentStore& comments = CommentStoreGet(),
            Clock clock = LocalTimeNow);

    /// Applies the calibration file at `path` to every input of the engine,
    /// without showing anything; a file that does not exist does nothing.
    /// io_error for a file that cannot be read or does not parse.
    static void UserCalibrationLoad(const std::string& path);

    const Inputs& EngineInputsGet() const { return _engineInputs; }
    InputHandle InputGet(unsigned short id) const;

    // ---- Step one ----
    /// Mode and points together (0 / 1 / 2 give 1 / 2 / 0 points).
    void ModeSet(int mode);
    /// The inputs the list offers: user-visible, no other input's reference,
    /// not the reference.
    Inputs ListedGet() const;
    bool IsChosen(const InputHandle& input) const;
    /// Checking an input: the refusal's text, or empty when it was chosen.
    std::string InputCheck(const InputHandle& input);
    void InputUncheck(const InputHandle& input);
    /// The reference candidates; each listed one narrows the compatible units.
    Inputs ReferenceCandidatesGet();
    /// invalid_argument "CUID" for an id that names no input.
    void ReferenceChoose(unsigned short id);
    void ReferenceClear();
    void UnitsChoose(Unit::Type units);
    /// Next on step one: the refusal's text, or empty.
    std::string SelectNextCheck() const;

    // ---- Step two ----
    /// Sizes the readings for the points (all 0.0).
    void GatherBegin();
    /// The instruction for point k (0-based); invalid_argument "Page Number"
    /// for k >= 2.
    static std::string InstructionGet(int k);
    /// Takes point k: the reference (from the reference input, else `typed`
    /// in units, refused beyond the units' range), then every chosen input's
    /// reading. The failure's text, or empty; a failure changes nothing.
    std::string Acquire(int k, double typed);
    /// What point k holds after Acquire, in units: the reference and every
    /// chosen input's reading, a line each (CR LF apart).
    std::string AcquiredGet(int k) const;
    /// Next at the last point: the refusal's text (a line that could not be
    /// found), or empty.
    std::string GatherNextCheck() const;

    // ---- Step three ----
    std::string SummaryGet() const;
    /// Gives every chosen input its line and shows the calibration unsaved
    /// (no file holds it yet); false (nothing set) unless every line is
    /// finite.
    bool CalibrationsApply();
    /// Writes the file atomically (io_error or open_error on failure,
    /// nothing else changed), keeps its comments and shows it as the file
    /// in use.
    void CalibrationFileWrite(const std::string& path);
    /// Reads the file onto the chosen inputs and shows it as the file in
    /// use; a file that cannot be read or parsed throws io_error and changes
    /// nothing.
    void CalibrationFileRead(const std::string& path);

    /// Compatible units from the temperature units and Percent, narrowed by
    /// every chosen input and the reference.
    void UnitsRecompute();
    bool UnitsAreTemperature() const;
    /// Whether the chosen inputs are differential thermocouples.
    bool DifferentialGet() const;

    /// A value typed in units as it is held, and back.
    double HeldFrom(double value) const;
    double HeldTo(double held) const;

    // The wizard's state, in the pages' hands.
    Inputs inputs;
    InputHandle reference;
    int mode = OnePoint;
    std::vector<std::vector<double>> measured;
    std::vector<double> referenceValues;
    int points = 1;
    std::string calibrationFile;
    std::set<Unit::Type> compatibleUnits;
    Unit::Type units;
    /// Shows the file in use; by default the application's main frame.
    CMainFrame* frame;

private:
    std::set<unsigned short> _ReferenceIds() const;
    /// Narrows compatible units by a set; false (unchanged) when none stay.
    bool _Narrow(const std::set<Unit::Type>& supported);
    void _UnitsKeep();

    Inputs _engineInputs;
    Unit::Type _defaultUnits;
    CCommentStore& _comments;
    Clock _clock;
    std::vector<unsigned short> _calibrated; // ids given a line in this run
};

/// The application's main frame, or null.
CMainFrame* MainFrameGet();
/// An input's id and alias.
unsigned short IdOf(const IO::AIO& input);
std::string AliasOf(const IO::AIO& input);

} // namespace Orvik::Quorvane::Calibration

// The point factory: input and output records of the configuration document
// become points in the engines' tables, by implementation code.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Plintho/Debug.h"
#include "Plintho/Sync/Lock.h"
#include "config/InputTypes.h"
#include "config/Manager.h"
#include "config/References.h"
#include "device/Input.h"
#include "device/Output.h"
#include "input/DifferentialThermocouple.h"
#include "input/DifferentialThermocoupleI.h"
#include "input/Percent.h"
#include "input/RHTemp.h"
#include "input/Resistor.h"
#include "input/SerialInput.h"
#include "input/SerialInputRes.h"
#include "input/Signal.h"
#include "input/SolidState.h"
#include "input/Thermistor.h"
#include "input/Thermocouple.h"
#include "input/ThermocoupleI.h"
#include "input/VoltMeter.h"
#include "io/Aspects.h"
#include "output/NegativeLogic.h"
#include "output/Percent.h"
#include "xstl/exceptions.h"

namespace Orvik::Device {

using Plintho::Sync::CLock;

namespace {

namespace Impl = Input::Implementation;
using Config::Node::CPolynomial;

/// The record's point, built as the class of `code` with the seven
/// arguments every analog point takes.
template <class T> IO::AInput* Analog(const Config::Node::CInput& record, const IO::CCalibration& identity)
{
    return new T(record.id, record.connection, record.calibration, identity, record.gain, xstl::handle<IO::AInput>(),
                 record.userVisible != 0);
}

// Returns a new point that the caller owns; _InputsAdd puts it into a handle at once. The code is
// passed apart from the record because it may be the secondary code and not the primary one. The
// variant flag changes what 22, 23 and 25 give.
IO::AInput* Make(short code, const Config::Node::CInput& record, const IO::CCalibration& identity,
                 const CPolynomial& polynomial, bool polynomialVariant)
{
    switch (code) {
    case 0:
        return Analog<Impl::CVoltMeter>(record, identity);
    case 1:
        return Analog<Impl::CThermocoupleT>(record, identity);
    case 2:
        return Analog<Impl::CThermistor>(record, identity);
    case 3:
        return Analog<Impl::CSolidState>(record, identity);
    case 4:
        // A signal point is built from id and connection alone; the record's gain, calibration and
        // visibility flag are not passed to it.
        return new Impl::CSignal(record.id, record.connection);
    case 5:
        return Analog<Impl::CResistor>(record, identity);
    case 6:
        return Analog<Impl::CPercent>(record, identity);
    case 7:
        return Analog<Impl::CThermocoupleJ>(record, identity);
    case 8:
        return Analog<Impl::CThermocoupleK>(record, identity);
    case 9:
        return Analog<Impl::CThermocoupleR>(record, identity);
    case 10:
        return Analog<Impl::CThermocoupleS>(record, identity);
    case 11:
        return Analog<Impl::CThermocoupleB>(record, identity);
    case 12:
        return Analog<Impl::CThermocoupleE>(record, identity);
    case 13:
        return Analog<Impl::CThermocoupleN>(record, identity);
    case 14:
        return Analog<Impl::CDifferentialThermocoupleT>(record, identity);
    case 15:
        return Analog<Impl::CDifferentialThermocoupleJ>(record, identity);
    case 16:
        return Analog<Impl::CDifferentialThermocoupleK>(record, identity);
    case 17:
        return Analog<Impl::CDifferentialThermocoupleR>(record, identity);
    case 18:
        return Analog<Impl::CDifferentialThermocoupleS>(record, identity);
    case 19:
        return Analog<Impl::CDifferentialThermocoupleB>(record, identity);
    case 20:
        return Analog<Impl::CDifferentialThermocoupleE>(record, identity);
    case 21:
        return Analog<Impl::CDifferentialThermocoupleN>(record, identity);
    case 22:
        if (!polynomialVariant) break;
        return new Impl::CThermocoupleI(record.id, record.connection, record.calibration, identity, record.gain,
                                        xstl::handle<IO::AInput>(), record.userVisible != 0, polynomial,
                                        record.secondaryImplementation);
    case 23:
        // One code, two classes: 23 gives a percent point when the document carries the polynomial
        // table, and a CRHTemp point when it does not.
        if (polynomialVariant) return Analog<Impl::CPercent>(record, identity);
        return Analog<Impl::CRHTemp>(record, identity);
    case 24:
        return Analog<Impl::CSerialInput>(record, identity);
    case 25:
        if (!polynomialVariant) break;
        return new Impl::CDifferentialThermocoupleI(record.id, record.connection, record.calibration, identity,
                                                    record.gain, xstl::handle<IO::AInput>(), record.userVisible != 0,
                                                    polynomial, 1);
    case 26:
        return Analog<Impl::CSerialInputRes>(record, identity);
    default:
        break;
    }
    // Reached by unknown codes, and by 22 and 25 when there is no polynomial table to build them
    // from. Points of earlier records are already in the tables by then, so the caller has to
    // reset, as CHybrid::Initialize does.
    throw std::invalid_argument("Implementation");
}

/// Whether the record's `parameter` names the point's default units.
bool ParameterIsUnits(short code, bool polynomialVariant)
{
    return (code == 6 && !polynomialVariant) || code == 24 || code == 26;
}

/// The polynomial record of an input of the polynomial variant: the first
/// whose code is the input's combined code, or 22; a record without one
/// gets every number zero (nothing carries over from an earlier input).
CPolynomial Selected(const Config::Node::CInput& record, const std::vector<CPolynomial>& polynomials)
{
    // Primary 22 with secondary 7 gives the key 2207. Record codes are unsigned and widened to 64
    // bits below, so none can equal a negative key.
    const auto key = static_cast<std::int16_t>(record.implementation * 100 + record.secondaryImplementation);
    for (const CPolynomial& polynomial : polynomials) {
        const std::int64_t code = polynomial.first.code;
        // The first hit wins: with records coded 22 and then 2207, an input of key 2207 gets the
        // one coded 22, so the order of the table matters.
        if (code == key || code == 22) return polynomial;
    }
    return CPolynomial();
}

} // namespace

void CInput::InputsAdd(const std::vector<Config::Node::CInput>& inputs)
{
    _InputsAdd(inputs, nullptr);
}

void CInput::InputsAdd(const std::vector<Config::Node::CInput>& inputs,
                       const std::vector<Config::Node::CPolynomial>& polynomials)
{
    _InputsAdd(inputs, &polynomials);
}

void CInput::InputsAdd(const Config::CManager& document)
{
    // The flag decides, not the size of the table. With the flag set and an empty table the
    // polynomial path is still taken, and each input is then made by its secondary code.
    if (document.thermocouplePolynomials)
        InputsAdd(document.inputs, document.polynomials);
    else
        InputsAdd(document.inputs);
    // Has to come after the inputs are added, because it reads the codes and the variant flag that
    // _InputsAdd stores.
    _UnservedFind(document.hardware);
}

void CInput::_InputsAdd(const std::vector<Config::Node::CInput>& inputs,
                        const std::vector<Config::Node::CPolynomial>* polynomials)
{
    CLock lock(_mutex);
    const IO::CCalibration identity(IO::CCalibration::Segments{{0.0, {0.0, 1.0}}});
    const bool polynomialVariant = polynomials != nullptr;
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        const Config::Node::CInput& record = inputs[index];
        short code = record.implementation;
        CPolynomial polynomial;
        if (polynomialVariant) {
            polynomial = Selected(record, *polynomials);
            // An empty range counts as no polynomial. Primary 22 with secondary 7 and no matching
            // record gets the zero record from Selected, 0.0 equals 0.0, and the point becomes a
            // CThermocoupleJ.
            if (polynomial.first.rangeStart == polynomial.first.rangeEnd) code = record.secondaryImplementation;
        }
        xstl::handle<IO::AInput> point(Make(code, record, identity, polynomial, polynomialVariant));
        // Judged by the code the point was made with: an input of primary 22 that fell back to
        // secondary 24 takes its units from the parameter.
        if (ParameterIsUnits(code, polynomialVariant)) point->DefUnitsSet(static_cast<Unit::Type>(record.parameter));
        // An input without a name is shown and logged under one of its own.
        point->tessel::Property::alias<IO::AIO>::set(Config::InputNameGet(inputs, index));
        point->SystemCalibrationSet(record.systemCalibration);
        // A later record with the same id replaces the earlier point, and its entry in _named
        // below, so both tables describe one record.
        _points[record.id] = point;
        _named[record.id] = {record.implementation, code, record.reference};
    }
    _polynomials = polynomialVariant;
    // Left until the loop is done, because a record may name a reference that comes later in the
    // list.
    _ReferencesSet(inputs);
}

void CInput::_UnservedFind(const std::vector<Config::Node::CHardware>& hardware)
{
    CLock lock(_mutex);
    // A later record of a device id is the device the engine keeps.
    for (const auto& record : hardware) {
        const auto device = _connections.find(record.block.id);
        // Records without a connected device are passed over, and the kind is checked against its
        // limit before it is used to find names and served types.
        if (device == _connections.end() || record.kind >= Config::HardwareTypeCount) continue;
        std::map<unsigned short, std::string> unserved;
        for (const unsigned short key : device->second->EnumerateChannels(false)) {
            const auto named = _named.find(key);
            // The code compared is the one left after any fallback, so the check fits the class of
            // the existing point.
            if (named == _named.end() || Config::DeviceServes(record.kind, named->second.made, _polynomials)) continue;
            unserved[key] = "compatible units not available\nIts device " + std::to_string(record.block.id) + ", " +
                            Config::HardwareTypeNamed(record.kind) +
                            ", cannot deliver what an input of its type reads, so it shows no value; " +
                            Config::DevicesServingText(named->second.made, _polynomials) +
                            " can. In QVMonitorAdmin, open the configuration and set the Connection field of this "
                            "input (its Properties) to the id of such a device, or choose another Type; save it, "
                            "close the workspace and open it again.";
        }
        // Replaces the device's whole map, even with an empty one, so messages from an earlier
        // record of this id do not linger.
        _unserved[record.block.id] = std::move(unserved);
    }
}

// Takes no lock of its own: _InputsAdd calls it while holding _mutex, and _points must already be
// filled.
void CInput::_ReferencesSet(const std::vector<Config::Node::CInput>& inputs)
{
    // The references as they will be once set (a later record of one id
    // overrides an earlier one's), checked for rings before any is set.
    Config::References references;
    for (const auto& record : inputs) {
        if (record.reference == 0) continue;
        if (_points.count(record.reference) == 0) {
            Plintho::Debug::Output("Input " + std::to_string(record.id) + ": reference " +
                                   std::to_string(record.reference) + " names no input; none set.\n");
            continue;
        }
        references[record.id] = record.reference;
    }
    const std::string cycle = Config::ReferenceCycleFind(references);
    if (!cycle.empty()) {
        Plintho::Debug::Output(cycle + "\n");
        // Thrown before this call has set a reference, so no ring is ever linked up here.
        // CHybrid::Initialize rethrows it unchanged, which keeps the text naming the inputs.
        throw xstl::io_error(cycle);
    }
    for (const auto& record : inputs) {
        if (record.reference == 0) continue;
        const auto reference = _points.find(record.reference);
        if (reference == _points.end()) continue;
        // The lookup by record id cannot fail, since _InputsAdd has filed a point for each of
        // these records.
        _points.at(record.id)->ReferenceSet(reference->second);
    }
}

void COutput::OutputsAdd(const std::vector<Config::Node::COutput>& outputs)
{
    CLock lock(_mutex);
    for (const auto& record : outputs) {
        xstl::handle<IO::AOutput> point;
        switch (record.implementation) {
        case 0:
            point = xstl::handle<IO::AOutput>(new Output::Implementation::CPercent(record.id, record.connection));
            break;
        case 1:
            point = xstl::handle<IO::AOutput>(new Output::Implementation::CNegativeLogic(record.id, record.connection));
            break;
        default:
            throw std::invalid_argument("Outputs");
        }
        try {
            point->attach(IO::Aspect::Value, _command.get());
        } catch (const std::invalid_argument&) {
            // Given another type so that a failed attach is not mistaken for the invalid_argument
            // that an unknown implementation raises above.
            throw xstl::bad_object();
        }
        // Kept in a list as well as by id: a second record with the same id replaces the entry in
        // _points, while the first point stays attached to _command and is still held here.
        _observed.push_back(point);
        _points[record.id] = point;
    }
}

} // namespace Orvik::Device

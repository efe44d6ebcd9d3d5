// The device factories: one table per interface, type code -> maker.
#include <stdexcept>

#include "HAL/Hybrid.h"
#include "HAL/Implementation/ParallelDIO.h"
#include "HAL/Implementation/Simulator.h"
#include "HAL/Input.h"
#include "HAL/Output.h"
#include "HAL/Specifications.h"

// ---- Converter headers: one line per converter folder. ----
#include "HAL/Model201/Converter201.h"
#include "HAL/Model301/Converter301.h"
#include "HAL/Model401/Converter401.h"
#include "HAL/Serial/SerialInstrument.h"
#include "HAL/Serial/TarveloSerial.h"
// ---- end of converter headers ----

namespace Orvik::HAL::Device {

namespace {

using Implementation::CParallelDIO;
using Implementation::CSimulator;

template <class I> struct Row {
    IID::Type type;
    I* (*make)();
};

// Input devices. Codes 0 and 1 are the model 201 (0 in simulation mode),
// 3-6 the other converters and serial instruments.
const Row<IInput> InputRows[] = {
    {IID::ParallelDIO, []() -> IInput* { return new CParallelDIO; }},
    // ---- Converter rows: one line per converter folder. ----
    {IID::Simulator, []() -> IInput* { return new Implementation::CConverter201(true); }},
    {IID::Converter201, []() -> IInput* { return new Implementation::CConverter201(false); }},
    {IID::Converter301, []() -> IInput* { return new Implementation::CConverter301(false); }},
    {IID::Converter401, []() -> IInput* { return new Implementation::CConverter401(false); }},
    {IID::SerialInstrument, []() -> IInput* { return new Implementation::CSerialInstrument; }},
    {IID::TarveloSerial, []() -> IInput* { return new Implementation::CTarveloSerial; }},
    // ---- end of converter rows ----
};

const Row<IOutput> OutputRows[] = {
    {IID::Simulator, []() -> IOutput* { return new CSimulator; }},
    {IID::ParallelDIO, []() -> IOutput* { return new CParallelDIO; }},
};

const Row<IHybrid> HybridRows[] = {
    {IID::Simulator, []() -> IHybrid* { return new CSimulator; }},
    {IID::ParallelDIO, []() -> IHybrid* { return new CParallelDIO; }},
};

template <class I, std::size_t Count> xstl::handle<I> Make(const Row<I> (&rows)[Count], short type)
{
    for (const Row<I>& row : rows)
        if (row.type == type) return xstl::handle<I>(row.make());
    throw std::invalid_argument("ID");
}

} // namespace

xstl::handle<IInput> IInput::Create(short type, unsigned short, const std::string&)
{
    return Make(InputRows, type);
}

xstl::handle<IOutput> IOutput::Create(short type, unsigned short, const std::string&)
{
    return Make(OutputRows, type);
}

xstl::handle<IHybrid> IHybrid::Create(short type, unsigned short, const std::string&)
{
    return Make(HybridRows, type);
}

} // namespace Orvik::HAL::Device

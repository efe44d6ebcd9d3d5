/*
 * Writes eight digital outputs as one byte to a parallel port, LPT1 or LPT2. Changing the
 * connection only stores the new address; the next _OutputsWrite sees that it differs from the
 * open one, closes the old port and has the maker build the new one. A failure is remembered with
 * its address, so it is reported once and not tried again at each write.
 */
#include "HAL/Implementation/ParallelDIO.h"

#include <utility>

#include "HAL/Config.h"
#include "HAL/Implementation/PpdevPort.h"
#include "Plintho/Sync/Lock.h"

namespace Orvik::HAL::Implementation {

namespace {

const char* PortName(std::uint16_t address)
{
    return address == CParallelDIO::Lpt2 ? "LPT2" : "LPT1";
}

} // namespace

CParallelDIO::CParallelDIO()
    : CParallelDIO([](std::uint16_t address) -> std::unique_ptr<IParallelPort> {
          return std::make_unique<CPpdevPort>(CPpdevPort::PathGet(address));
      })
{
}

CParallelDIO::CParallelDIO(ParallelPortMaker maker) : _Maker(std::move(maker)) {}

CParallelDIO::~CParallelDIO()
{
    // Done here because the update thread must end while this class's members and its
    // _OutputsWrite still exist.
    CParallelDIO::_Stop();
}

void CParallelDIO::Configure(const Config::CManager& block)
{
    ADigitalInput::Configure(block);
    ADigitalOutput<8>::Configure(block);
    // The order of the choices matters: ChangeProperty takes index 0 as Lpt1 and index 1 as Lpt2.
    Plintho::Sync::CLock lock(_Lock, -1);
    _Properties[Connection] =
        xstl::handle<Property::CProperty>(new Property::CProperty(*this, Connection, {"LPT1", "LPT2"}, 0));
}

void CParallelDIO::ExportSettings(Config::CManager&) {}

bool CParallelDIO::ChangeProperty(const std::string& type, unsigned short index)
{
    if (type == Connection) {
        Plintho::Sync::CLock lock(_Lock, -1);
        if (index == 0) _Port = Lpt1;
        if (index == 1) _Port = Lpt2;
        return true;
    }
    return ADigitalInput::ChangeProperty(type, index) || ADigitalOutput<8>::ChangeProperty(type, index);
}

void CParallelDIO::_Stop()
{
    AHybrid::_Stop();
    // The update thread has written 0x00 as its last act: release the port.
    if (_Open) {
        _Open->Close();
        _Open.reset();
    }
}

void CParallelDIO::_OutputsWrite(const Bits& bits)
{
    // Output 0 is the highest bit: outputs 0 and 2 alone give 0x80 | 0x20 = 0xA0.
    std::uint8_t byte = 0;
    for (std::size_t i = 0; i < 8; ++i)
        if (bits[i]) byte |= static_cast<std::uint8_t>(0x80u >> i);

    // Copied once, so that the comparison, the opening and any message concern the same address
    // even if the connection changes meanwhile.
    const std::uint16_t address = _Port;
    if (!_Open || _OpenAddress != address) {
        if (_Open) {
            _Open->Close();
            _Open.reset();
        }
        // Going to the other port clears the failure, so a later return to this one tries it
        // again.
        if (_OpenFailed && _OpenAddress == address) return;
        _OpenAddress = address;
        _OpenFailed = false;
        std::unique_ptr<IParallelPort> port = _Maker(address);
        std::string error;
        if (!port || !port->Open(error)) {
            // Most machines have no parallel port, or no permission for it.
            _PortFailed(address, error);
            return;
        }
        _Open = std::move(port);
    }
    std::string error;
    if (!_Open->Write(byte, error)) {
        // The port went away (an adapter pulled out): let it go.
        _Open->Close();
        _Open.reset();
        // _OpenAddress still holds this address, so a failed write also stops further attempts
        // until the connection changes.
        _PortFailed(address, error);
    }
}

void CParallelDIO::_PortFailed(std::uint16_t address, const std::string& error)
{
    // Said once per port; the device goes on without writing.
    _OpenFailed = true;
    StatusUpdate(std::string("Parallel port ") + PortName(address) + " unavailable: " + error + "\r\n");
}

} // namespace Orvik::HAL::Implementation

#include "Plintho/Network/CConnectionInfo.h"

#include <cerrno>

#include <unistd.h>

namespace Plintho::Network::Win32 {

CConnectionInfo::~CConnectionInfo()
{
    SocketClose();
    ReserveClose();
}

void CConnectionInfo::ReserveClose()
{
    if (_reserve == NoSocket) return;
    ::close(_reserve);
    _reserve = NoSocket;
}

int CConnectionInfo::SocketClose()
{
    if (_socket == NoSocket) return 0;
    // On Linux the descriptor is released even when close() reports an error,
    // so it is never closed twice.
    const int result = ::close(_socket);
    const int error = result == 0 ? 0 : errno;
    _socket = NoSocket;
    _connecting = false;
    _connectError = 0;
    return error;
}

} // namespace Plintho::Network::Win32

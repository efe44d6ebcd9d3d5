// Lends a socket record an address for the length of one open or accept:
// the record holds an address only while such an operation runs.
#pragma once

#include "Plintho/Network/CConnectionInfo.h"

namespace Plintho::Network::Win32 {

class AddressScope {
public:
    AddressScope(CConnectionInfo& record, AAddress& address) : _record(record) { _record.AddressSet(&address); }
    ~AddressScope() { _record.AddressSet(nullptr); }
    AddressScope(const AddressScope&) = delete;
    AddressScope& operator=(const AddressScope&) = delete;

private:
    CConnectionInfo& _record;
};

} // namespace Plintho::Network::Win32

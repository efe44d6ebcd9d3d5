// The socket record a network object owns; only its platform kind knows more.
#pragma once

namespace Plintho::Network {

class IConnectionInfo {
public:
    virtual ~IConnectionInfo() = default;
};

} // namespace Plintho::Network

// The common base of the configuration document's records. Records are held
// by value in the document's vectors, never deleted through the base.
#pragma once

#include <istream>
#include <ostream>

namespace Orvik::Config::Node {

class INode {
public:
    INode() = default;
    INode(const INode&) = default;
    INode& operator=(const INode&) = default;

    /// Writes the record; returns the bytes written.
    virtual unsigned Write(std::ostream& stream) const = 0;
    /// Reads the record; returns the bytes read.
    virtual unsigned Read(std::istream& stream) = 0;
    /// The bytes Write produces for the record as it is now.
    virtual unsigned SizeGet() const = 0;

protected:
    ~INode() = default;
};

} // namespace Orvik::Config::Node

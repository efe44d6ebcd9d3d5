// A subject whose observers take one argument: the notifying object (I/O
// points, buffers, devices) or a payload such as a status text.
#pragma once

#include <string>

#include "tessel/Behavior/subject_base.h"
#include "xstl/command.h"

namespace tessel::Behavior {

template <class T, class Key = std::string> class unary_subject : public _subject_base<xstl::unary_cmd<void, T>, Key> {
public:
    /// Calls every observer of the aspect with the argument, in attach order;
    /// an aspect without observers, or never published, calls nobody.
    void notify(Key aspect, T argument) const { this->_notify(aspect, argument); }
};

} // namespace tessel::Behavior

// A subject whose observers take no argument (documents, timer bar).
#pragma once

#include <string>

#include "tessel/Behavior/subject_base.h"
#include "xstl/command.h"

namespace tessel::Behavior {

template <class Key = std::string> class nonary_subject : public _subject_base<xstl::nonary_cmd<void>, Key> {
public:
    /// Calls every observer of the aspect, in attach order; an aspect without
    /// observers, or never published, calls nobody.
    void notify(Key aspect) const { this->_notify(aspect); }
};

} // namespace tessel::Behavior

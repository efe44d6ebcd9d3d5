// The mark of our stand-in vendor libraries: one exported symbol that no
// vendor's library has, so the loader can tell a stand-in from the real
// library of the same file name and entries. Every stand-in links
// hal/standin/Mark.cpp, which defines it.
#pragma once

#define QV_STANDIN_MARK OrvikQuorvaneStandIn
#define QV_STANDIN_MARK_TEXT_(name) #name
#define QV_STANDIN_MARK_TEXT(name) QV_STANDIN_MARK_TEXT_(name)

namespace Orvik::HAL::StandIn {

/// The name of the marking symbol, as the loader looks it up.
inline constexpr char MarkSymbol[] = QV_STANDIN_MARK_TEXT(QV_STANDIN_MARK);

} // namespace Orvik::HAL::StandIn

// The exported instances: narrow and 16-bit wide characters.
#include "tessel/Network/basic_networkstream.h"

namespace tessel::Network {

template class basic_networkstream<char>;
template class basic_networkstream<wide_char, wide_traits>;

} // namespace tessel::Network

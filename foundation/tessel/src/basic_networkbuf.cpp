// The exported instances: narrow and 16-bit wide characters.
#include "tessel/Network/basic_networkbuf.h"

namespace tessel::Network {

template class basic_networkbuf<char>;
template class basic_networkbuf<wide_char, wide_traits>;

} // namespace tessel::Network

// The exported instances: narrow and 16-bit wide characters.
#include "tessel/Network/basic_networkserver.h"

namespace tessel::Network {

template class basic_networkserver<char>;
template class basic_networkserver<wide_char, wide_traits>;

} // namespace tessel::Network

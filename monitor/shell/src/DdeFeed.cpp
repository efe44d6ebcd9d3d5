#include "Shell/DdeFeed.h"

#include <memory>
#include <utility>

namespace Orvik::Quorvane {

namespace {

// User-interface thread only.
DdeFactory factory;
std::unique_ptr<IDdeFeed> server;
bool tried = false;

} // namespace

void DdeFactorySet(DdeFactory newFactory)
{
    factory = std::move(newFactory);
}

IDdeFeed* GetDDEServer(const std::string& topic, const std::string& configurationFile)
{
    if (!server && !tried && !topic.empty() && !configurationFile.empty()) {
        tried = true;
        if (factory) server.reset(factory(topic, configurationFile));
    }
    return server.get();
}

void DdeServerReset()
{
    server.reset();
    tried = false;
}

} // namespace Orvik::Quorvane

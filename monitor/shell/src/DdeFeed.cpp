#include "Shell/DdeFeed.h"

#include <memory>
#include <utility>

#include <QDBusConnection>
#include <QString>

#include "Dde/DDEServer.h"
#include "Shell/Units.h"
#include "Ui/UiServices.h"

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

bool DdeFactoryIsSet()
{
    return static_cast<bool>(factory);
}

DdeFactory SessionBusDdeFactory()
{
    return [](const std::string& topic, const std::string& configurationFile) -> IDdeFeed* {
        auto server = std::make_unique<DDEServer>(
            QDBusConnection::sessionBus(), [](Unit::Type units) { return UnitName(units, true); },
            [](const std::string& text) { Ui::MessageBox(QString::fromStdString(text)); });
        if (!server->Initialize(topic, configurationFile)) return nullptr;
        return server.release();
    };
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

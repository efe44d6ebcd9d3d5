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

// User-interface thread only. The server goes with DdeServerReset, which the
// application's end calls, never with the process's static destructors: at
// an exit from elsewhere they would run after the bus connection's own and
// call a bus that is gone.
DdeFactory factory;
IDdeFeed* server = nullptr;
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
        if (factory) server = factory(topic, configurationFile);
    }
    return server;
}

void DdeServerReset()
{
    delete std::exchange(server, nullptr);
    tried = false;
}

} // namespace Orvik::Quorvane

// One object of the data exchange service on the bus: the server object or a
// topic. It hands the calls of its interface to the server and leaves the
// standard interfaces (introspection, peer) to the bus library.
#pragma once

#include <QDBusVirtualObject>

namespace Orvik::Quorvane {
class DDEServer;
}

namespace Orvik::Quorvane::Dde {

class CTopicObject : public QDBusVirtualObject {
public:
    enum class Kind { Server, System, Configuration };

    CTopicObject(DDEServer& server, Kind kind) : _server(server), _kind(kind) {}

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    DDEServer& _server;
    Kind _kind;
};

} // namespace Orvik::Quorvane::Dde

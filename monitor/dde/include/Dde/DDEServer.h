// The monitor's live values for other programs of the same user, on the
// session bus in place of the DDE service of old: a server object that lists
// the topics, and one object per topic ("System" and the configuration file's
// name) that answers requests and keeps advise links. The interface file
// org.orvik.Quorvane.DDE.xml describes the names, methods and errors.
//
// User-interface thread only: the bus calls in from its event loop, the main
// frame calls the setters; nothing here blocks on a client.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QObject>

#include "Dde/DdeFeed.h"
#include "Plintho/System/Time.h"

class QDBusMessage;
class QDBusServiceWatcher;

namespace Orvik::Quorvane {

namespace Dde {
class CTopicObject;
}

class DDEServer : public QObject, public IDdeFeed {
    Q_OBJECT

public:
    /// The full name of a unit ("Temperature Units").
    using UnitNamer = std::function<std::string(Unit::Type units)>;
    /// Shows a message to the user.
    using Teller = std::function<void(const std::string& text)>;

    /// Items of the configuration topic, in this order.
    static const std::vector<std::string>& DataItems();

    /// Uninitialised; serves on `connection` once initialised.
    DDEServer(QDBusConnection connection, UnitNamer unitName, Teller tell, QObject* parent = nullptr);
    /// Uninitialises when still initialised.
    ~DDEServer() override;

    /// Empties the probe table and serves `topic` under the service the first
    /// line of `serviceFile` names ("QVMonitor" without one). A failure tells
    /// "Error initializing DDE." and why (no session bus, the bus name taken
    /// and by which program, ...), releases everything and returns false.
    bool Initialize(const std::string& topic, const std::filesystem::path& serviceFile);
    /// Unregisters the objects, releases the bus name and drops every link.
    void Uninitialize();
    bool InitializedGet() const { return _initialized; }
    /// The bus name owned while initialised.
    const std::string& BusNameGet() const { return _busName; }
    /// How many clients hold advise links.
    std::size_t LinkedClientCount() const { return _links.size(); }

    void ScanIntervalSet(double seconds) override;
    void TemperatureUnitsSet(Unit::Type units) override;
    void ScanStartTimeSet(const Plintho::System::Time::CTime& time) override;
    void ProbeNameSet(std::uint16_t id, const std::string& alias) override;
    void ProbeValueSet(std::uint16_t id, const Plintho::System::Time::CTime& time, double value) override;

private:
    friend class Dde::CTopicObject;

    struct ProbeData {
        std::string name;
        Plintho::System::Time::CTime time;
        double value = 0;
    };

    // The calls of the bus objects; each sends its reply on the connection.
    void ConnectCall(const QDBusMessage& message);
    void RequestCall(const QDBusMessage& message, bool system);
    void AdviseCall(const QDBusMessage& message, bool system, bool start);
    // The text of an item (without its zero byte); none: no data.
    std::optional<std::string> Reply(bool system, const std::string& item) const;
    // Sends the item's reply to every client linked to it.
    void Post(const std::string& item);
    void ClientGone(const QString& client);

    QDBusConnection _connection;
    UnitNamer _unitName;
    Teller _tell;
    bool _initialized = false;
    std::string _service;
    std::string _topic;
    std::string _busName;
    bool _nameOwned = false;
    std::vector<std::string> _paths; // objects registered
    std::vector<std::unique_ptr<Dde::CTopicObject>> _objects;
    std::unique_ptr<QDBusServiceWatcher> _watcher;
    // Advise links: client's unique name -> items of the configuration topic.
    std::map<QString, std::set<std::string>> _links;

    float _scanInterval = 0;
    Plintho::System::Time::CTime _scanStart;
    Unit::Type _units = Unit::Celsius;
    std::map<std::uint16_t, ProbeData> _probes;
};

} // namespace Orvik::Quorvane

#include "Dde/DDEServer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <string>
#include <utility>

#include <dlfcn.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QList>

#include "Dde/DdeNames.h"
#include "Plintho/Debug.h"
#include "Plintho/Process/Holders.h"
#include "TopicObject.h"

namespace {

// One entry of the server object's Connect reply: a(sso).
struct TopicLink {
    QString service;
    QString topic;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const TopicLink& link)
{
    argument.beginStructure();
    argument << link.service << link.topic << link.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TopicLink& link)
{
    argument.beginStructure();
    argument >> link.service >> link.topic >> link.path;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(TopicLink)

namespace Orvik::Quorvane {

namespace {

const char* const Format = "TEXT";
const char* const SysItems = "Topics\tSysItems\tTopicItemList\tFormats\t\x05";
const char* const HelpText =
    "Welcome to the QVMonitor DDE Service.  Querying the \"Topics\" item of the \"System\" topic gives the name "
    "of the qvc topic specific to the current hardware.  Then, ask for item \"TopicItemList\" on the given qvc "
    "topic name to get a tab delimited list of available information items.";

enum DataItem { ScanInterval, ProbeNames, ScanStartTime, Temperatures, Timestamps, TemperatureUnits };

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// General format, 6 significant digits, whatever the user's locale.
std::string Number(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

// Names are served tab-separated: a tab or line break inside one is a blank.
std::string NameServed(std::string name)
{
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return name;
}

// The bus library stops reading a connection while the messages it received
// and has not freed yet exceed a size (63 MiB by default), and starts again
// when enough are freed. A call is freed on the thread that handled it, this
// one, while Qt's socket notifier can only be switched on from the bus
// thread: after a single call above that size the connection would never
// read again. Without the limit it never stops reading; the bus bounds every
// message (128 MiB) and the calls are answered as they come.
void ReadingNeverPaused(const QDBusConnection& connection)
{
    using SetMaxReceivedSize = void (*)(void* connection, long size);
    const auto set =
        reinterpret_cast<SetMaxReceivedSize>(::dlsym(RTLD_DEFAULT, "dbus_connection_set_max_received_size"));
    if (set == nullptr || connection.internalPointer() == nullptr) {
        Plintho::Debug::Output("DDE: the bus connection's receive limit stays\n");
        return;
    }
    set(connection.internalPointer(), LONG_MAX);
}

// The service file as the user finds it: from the root, not from a folder
// the program happens to be in.
std::string ServiceFileName(const std::filesystem::path& file)
{
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(file, error);
    return (error ? file : whole.lexically_normal()).string();
}

// Why a connection is not up, in the bus library's words: no address to go
// to at all, or one that cannot be reached.
std::string NoBusReason(const QDBusConnection& connection)
{
    QDBusError error = connection.lastError();
    // A session bus the toolkit has given up on (it asks the bus about the
    // desktop's global menu as the menu bar is made) only says "not
    // connected": another attempt brings back the bus library's own words.
    if (error.type() == QDBusError::Disconnected) {
        const QString attempt = QStringLiteral("qv_dde_bus_reason");
        const QDBusError again = QDBusConnection::connectToBus(QDBusConnection::SessionBus, attempt).lastError();
        QDBusConnection::disconnectFromBus(attempt);
        if (again.isValid()) error = again;
    }
    const std::string said = error.message().toStdString();
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return "There is no session bus: DBUS_SESSION_BUS_ADDRESS is not set" +
               (said.empty() ? std::string() : " (" + said + ")") + ".";
    return "The session bus cannot be reached" + (said.empty() ? std::string() : ": " + said) + ".";
}

// "another program: NAME (process PID)" for the owner of a bus name, as
// much of it as the bus and the system tell.
std::string OwnerName(const QDBusConnection& connection, const std::string& busName)
{
    const QDBusReply<uint> pid = connection.interface()->servicePid(Q(busName));
    if (!pid.isValid()) return "another program";
    return "another program: " + Plintho::Process::ProcessDescribe(static_cast<int>(pid.value()));
}

QDBusMessage Error(const QDBusMessage& message, const char* name, const QString& text)
{
    return message.createErrorReply(QString::fromLatin1(Dde::ErrorPrefix) + QLatin1String(name), text);
}

} // namespace

const std::vector<std::string>& DDEServer::DataItems()
{
    static const std::vector<std::string> items = {"Average Scan Interval", "Probe Names", "Scan Start Time",
                                                   "Temperatures",          "Timestamps",  "Temperature Units"};
    return items;
}

DDEServer::DDEServer(QDBusConnection connection, UnitNamer unitName, Teller tell, QObject* parent)
    : QObject(parent), _connection(std::move(connection)), _unitName(std::move(unitName)), _tell(std::move(tell))
{
    qDBusRegisterMetaType<TopicLink>();
    qDBusRegisterMetaType<QList<TopicLink>>();
}

DDEServer::~DDEServer()
{
    Uninitialize();
}

bool DDEServer::Initialize(const std::string& topic, const std::filesystem::path& serviceFile)
{
    Uninitialize();
    _probes.clear();
    _topic = topic;
    _service = Dde::ServiceNameRead(serviceFile);
    const std::string busName = Dde::BusNameOf(_service);

    // Why the server cannot start, for the user; empty while it can.
    std::string reason;
    if (!_connection.isConnected()) {
        reason = NoBusReason(_connection);
    } else if (busName.size() > Dde::BusNameLimit) {
        reason = "The service name in " + ServiceFileName(serviceFile) + " makes the bus name " +
                 std::to_string(busName.size()) + " characters long; the bus takes at most " +
                 std::to_string(Dde::BusNameLimit) + ".";
    }
    if (reason.empty()) {
        ReadingNeverPaused(_connection);
        const std::pair<std::string, Dde::CTopicObject::Kind> objects[] = {
            {Dde::ServerPath, Dde::CTopicObject::Kind::Server},
            {Dde::TopicPathOf(Dde::SystemTopic), Dde::CTopicObject::Kind::System},
            {Dde::TopicPathOf(_topic), Dde::CTopicObject::Kind::Configuration},
        };
        for (const auto& [path, kind] : objects) {
            auto object = std::make_unique<Dde::CTopicObject>(*this, kind);
            if (!_connection.registerVirtualObject(Q(path), object.get())) {
                reason = "The object " + path + " is served already on this program's bus connection.";
                break;
            }
            _paths.push_back(path);
            _objects.push_back(std::move(object));
        }
    }
    if (reason.empty()) {
        // The name is ours alone: no queueing behind another owner, no replacement.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
            _connection.interface()->registerService(Q(busName), QDBusConnectionInterface::DontQueueService,
                                                     QDBusConnectionInterface::DontAllowReplacement);
        _nameOwned = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
        if (_nameOwned)
            _busName = busName;
        else if (!reply.isValid())
            reason = "The bus refused the name " + busName + ": " + reply.error().message().toStdString() + ".";
        else
            reason = "The bus name " + busName + " is taken by " + OwnerName(_connection, busName) +
                     ". A service name of this monitor's own goes into the first line of " +
                     ServiceFileName(serviceFile) + ".";
    }
    if (!reason.empty()) {
        Uninitialize();
        if (_tell)
            _tell("Error initializing DDE.\n" + reason +
                  "\nThe monitor goes on without serving its live values on the bus.");
        return false;
    }
    _watcher =
        std::make_unique<QDBusServiceWatcher>(QString(), _connection, QDBusServiceWatcher::WatchForUnregistration);
    connect(_watcher.get(), &QDBusServiceWatcher::serviceUnregistered, this, &DDEServer::ClientGone);
    _initialized = true;
    return true;
}

void DDEServer::Uninitialize()
{
    _initialized = false;
    _watcher.reset();
    _links.clear();
    for (const std::string& path : _paths)
        _connection.unregisterObject(Q(path));
    _paths.clear();
    _objects.clear();
    if (_nameOwned) _connection.interface()->unregisterService(Q(_busName));
    _nameOwned = false;
    _busName.clear();
}

void DDEServer::ScanIntervalSet(double seconds)
{
    _scanInterval = static_cast<float>(seconds);
    Post(DataItems()[ScanInterval]);
}

void DDEServer::TemperatureUnitsSet(Unit::Type units)
{
    _units = units;
    Post(DataItems()[TemperatureUnits]);
}

void DDEServer::ScanStartTimeSet(const Plintho::System::Time::CTime& time)
{
    _scanStart = time;
    Post(DataItems()[ScanStartTime]);
}

void DDEServer::ProbeNameSet(std::uint16_t id, const std::string& alias)
{
    _probes[id].name = alias;
    Post(DataItems()[ProbeNames]);
}

void DDEServer::ProbeValueSet(std::uint16_t id, const Plintho::System::Time::CTime& time, double value)
{
    const auto found = _probes.find(id);
    if (found == _probes.end()) {
        // A row made by its first value posts nothing: rows are still coming.
        ProbeData& row = _probes[id];
        row.time = time;
        row.value = value;
        return;
    }
    found->second.time = time;
    found->second.value = value;
    // The row with the largest id closes a scan: one advise per scan.
    if (id == _probes.rbegin()->first) {
        Post(DataItems()[Temperatures]);
        Post(DataItems()[Timestamps]);
    }
}

std::optional<std::string> DDEServer::Reply(bool system, const std::string& item) const
{
    const auto& items = DataItems();
    if (system) {
        if (item == "Topics") return _topic + "\t" + Dde::SystemTopic;
        if (item == "SysItems" || item == "TopicItemList") return std::string(SysItems);
        if (item == "Status") return std::string("Ready");
        if (item == "Formats") return std::string(Format);
        if (item == "Help") return std::string(HelpText);
        return std::nullopt; // "ReturnMessage" and anything unknown
    }
    if (item == "TopicItemList") {
        std::string list;
        for (const std::string& name : items)
            list += (list.empty() ? "" : "\t") + name;
        return list;
    }
    const auto index = std::find(items.begin(), items.end(), item) - items.begin();
    std::string text;
    switch (index) {
    case ScanInterval:
        return Number(_scanInterval);
    case ProbeNames:
        for (const auto& [id, row] : _probes)
            text += NameServed(row.name) + "\t";
        return text;
    case ScanStartTime:
        return _scanStart.str(false);
    case Temperatures:
        for (const auto& [id, row] : _probes)
            text += Number(row.value) + "\t";
        return text;
    case Timestamps:
        for (const auto& [id, row] : _probes)
            text += row.time.str(true) + "\t";
        return text;
    case TemperatureUnits:
        return _unitName ? _unitName(_units) : std::string();
    default:
        return std::nullopt;
    }
}

void DDEServer::ConnectCall(const QDBusMessage& message)
{
    const std::string topic = message.arguments().at(0).toString().toStdString();
    QList<TopicLink> links;
    const auto add = [&](const std::string& name) {
        links.push_back({Q(_service), Q(name), QDBusObjectPath(Q(Dde::TopicPathOf(name)))});
    };
    if (topic.empty() || topic == Dde::SystemTopic) add(Dde::SystemTopic);
    if (topic.empty() || topic == _topic) add(_topic);
    _connection.send(message.createReply(QVariant::fromValue(links)));
}

void DDEServer::RequestCall(const QDBusMessage& message, bool system)
{
    const QString item = message.arguments().at(0).toString();
    const QString format = message.arguments().at(1).toString();
    if (format != QLatin1String(Format)) {
        _connection.send(Error(message, "UnsupportedFormat", QStringLiteral("Format %1 is not served").arg(format)));
        return;
    }
    const std::optional<std::string> text = Reply(system, item.toStdString());
    if (!text) {
        _connection.send(Error(message, "NoData", QStringLiteral("No data for item %1").arg(item)));
        return;
    }
    _connection.send(message.createReply(QByteArray(text->c_str(), static_cast<qsizetype>(text->size() + 1))));
}

void DDEServer::AdviseCall(const QDBusMessage& message, bool system, bool start)
{
    const QString client = message.service();
    const std::string item = message.arguments().at(0).toString().toStdString();
    if (!start) {
        // Ending a link never fails, whatever it names.
        const auto found = _links.find(client);
        if (found != _links.end()) {
            found->second.erase(item);
            if (found->second.empty()) {
                _links.erase(found);
                if (_watcher) _watcher->removeWatchedService(client);
            }
        }
        _connection.send(message.createReply());
        return;
    }
    if (message.arguments().at(1).toString() != QLatin1String(Format)) {
        _connection.send(Error(message, "UnsupportedFormat", QStringLiteral("Format is not served")));
        return;
    }
    const auto& items = DataItems();
    if (system || std::find(items.begin(), items.end(), item) == items.end()) {
        _connection.send(Error(message, "NoData", QStringLiteral("No advise for item %1").arg(Q(item))));
        return;
    }
    if (_watcher && !_links.contains(client)) {
        // Watched first: a client that leaves from now on is seen going. One
        // that has left already has no owner and gets no link.
        _watcher->addWatchedService(client);
        if (!_connection.interface()->isServiceRegistered(client).value()) {
            _watcher->removeWatchedService(client);
            _connection.send(message.createReply());
            return;
        }
    }
    _links[client].insert(item);
    _connection.send(message.createReply());
}

void DDEServer::Post(const std::string& item)
{
    if (!_initialized) return;
    // Most scans have no linked client: the reply is made only for one.
    const bool linked = std::any_of(_links.begin(), _links.end(),
                                    [&item](const auto& link) { return link.second.contains(item); });
    if (!linked) return;
    const std::optional<std::string> text = Reply(false, item);
    if (!text) return;
    const QByteArray data(text->c_str(), static_cast<qsizetype>(text->size() + 1));
    const QString path = Q(Dde::TopicPathOf(_topic));
    for (const auto& [client, items] : _links) {
        if (!items.contains(item)) continue;
        QDBusMessage signal =
            QDBusMessage::createTargetedSignal(client, path, QLatin1String(Dde::TopicInterface), "Advise");
        signal << Q(item) << QLatin1String(Format) << data;
        _connection.send(signal);
    }
}

void DDEServer::ClientGone(const QString& client)
{
    _links.erase(client);
    if (_watcher) _watcher->removeWatchedService(client);
}

} // namespace Orvik::Quorvane

// The data exchange service on a session bus of the test's own: clients are
// second connections of this process and gdbus processes.
#include "Dde/DDEServer.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include "Dde/DdeNames.h"
#include "qvtest/CommaLocale.h"
#include "qvtest/DdeGuide.h"
#include "qvtest/EnvironmentSet.h"
#include "qvtest/GuideTables.h"
#include "qvtest/TempPath.h"

namespace {

using Orvik::Quorvane::DDEServer;
namespace Dde = Orvik::Quorvane::Dde;
using Plintho::System::Time::CTime;

// An upper bound on a wait in milliseconds, not a delay: Eventually returns as soon as its
// condition holds, so a large value costs no time while the tests pass.
constexpr int GenerousMs = 30000;

// Made on first use and never deleted. QCoreApplication keeps referring to argc and argv, so these
// are static as well and last as long as it does.
QCoreApplication& Application()
{
    static int argc = 1;
    static char name[] = "qvdde_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    return *application;
}

// Runs the event loop until `done` holds (generously).
bool Eventually(const std::function<bool()>& done, int patienceMs = GenerousMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before any events run, so one that already holds returns at once.
    // Server and clients share this thread: sleeping here instead of processing events would leave
    // calls unanswered and signals undelivered.
    while (!done()) {
        if (timer.elapsed() > patienceMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A call from a client connection, answered while the event loop runs.
QDBusMessage Call(QDBusConnection& client, const std::string& busName, const std::string& path, const char* interface,
                  const char* member, const QVariantList& arguments, int patienceMs = GenerousMs)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(busName), QString::fromStdString(path),
                                                       QLatin1String(interface), QLatin1String(member));
    call.setArguments(arguments);
    // The call must not block. The server answers from this same thread, so a blocking wait would
    // keep it from running until the call timed out.
    QDBusPendingCall pending = client.asyncCall(call, patienceMs);
    // The outcome of the wait is not passed on. Callers judge the reply itself, and a call that
    // failed or never finished gives one whose type is not ReplyMessage.
    Eventually([&] { return pending.isFinished(); }, patienceMs);
    return pending.reply();
}

// One entry of a Connect reply: a service, a topic and the topic's object.
struct ConnectEntry {
    std::string service;
    std::string topic;
    std::string path;
};

// Unpacks the a(sso) array, which Qt hands over as a raw QDBusArgument. Each structure has to be
// entered, read in the order service, topic, path, and left before the next one. An empty array
// gives an empty vector. The reply must have a first argument, so callers check its type
// beforehand.
std::vector<ConnectEntry> ConnectEntriesOf(const QDBusMessage& reply)
{
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    std::vector<ConnectEntry> entries;
    list.beginArray();
    while (!list.atEnd()) {
        QString service, topic;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> topic >> path;
        list.endStructure();
        entries.push_back({service.toStdString(), topic.toStdString(), path.path().toStdString()});
    }
    list.endArray();
    return entries;
}

// Given to each server as its way to name a unit; the word returned here is the one expected in
// the reply to Temperature Units.
std::string UnitNameOf(Orvik::Unit::Type units)
{
    return units == Orvik::Unit::Fahrenheit ? "Fahrenheit" : units == Orvik::Unit::Celsius ? "Celsius" : "other";
}

// The date is fixed and the last field is zero, so expected texts can be written out in full:
// TimeOf(7, 15, 59) is served as 03/04/2026 07:15:59.
CTime TimeOf(int hour, int minute, int second)
{
    CTime time(true);
    time.Parse("2026/3/4 " + std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second) + ":0");
    return time;
}

// Collects the Advise signals a connection receives.
class AdviseSink : public QObject {
    Q_OBJECT

public:
    // One entry for each TEXT signal in order of arrival, as item, a bar and the data.
    std::vector<std::string> received;

public slots:
    void Advise(const QString& item, const QString& format, const QByteArray& data)
    {
        // The parts are joined as byte arrays, which keeps the zero byte at the end of the data.
        // Expected entries are therefore built with Text() and compared with that byte included.
        if (format == QLatin1String("TEXT")) received.push_back((item.toUtf8() + '|' + data).toStdString());
    }
};

class DDEServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before the bus connection is used, because Qt
        // delivers incoming calls and signals through its event loop.
        Application();
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on to start a
        // server without a bus.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the tests run under dbus-run-session";
        missing = qvtest::TempPath("none.qvn");
    }

    // A client connection of its own.
    QDBusConnection Client(const QString& name)
    {
        // Qt keeps connections by name: asking again for a name still open gives the same
        // connection, not a new client. Each test therefore uses names of its own and ends them
        // with disconnectFromBus. To the bus, each is a client separate from the shared session
        // connection the servers use.
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }

    // Starts a server for Quorvane.qvc on the shared session connection. The result of Initialize
    // is not returned, so tests look at InitializedGet or BusNameGet. The lambda holds the told
    // pointer itself, so the vector has to outlive the server; with no vector, messages are
    // dropped.
    std::unique_ptr<DDEServer> Start(const std::string& serviceFile, std::vector<std::string>* told = nullptr)
    {
        auto server =
            std::make_unique<DDEServer>(QDBusConnection::sessionBus(), UnitNameOf, [told](const std::string& text) {
                if (told) told->push_back(text);
            });
        server->Initialize("Quorvane.qvc", serviceFile);
        return server;
    }

    // A path at which the tests create no file, so a server started with it takes the default
    // service name.
    std::string missing;
};

// A TEXT value includes its closing zero byte, which the + 1 takes in: Text("25") is three bytes
// long. Built without it, the expected value would not match a correct reply.
QByteArray Text(const char* text)
{
    return QByteArray(text, static_cast<qsizetype>(std::strlen(text) + 1));
}

TEST_F(DDEServerTest, RepliesOfEveryItem)
{
    // Stays in force for the whole test. The numbers expected below keep their decimal point, as
    // in 0.25 and 23.4568, whatever the locale says.
    qvtest::CommaLocaleScope comma;
    auto server = Start(missing);
    ASSERT_TRUE(server->InitializedGet());
    const CTime start = TimeOf(8, 15, 30);
    const CTime first = TimeOf(8, 15, 31);
    const CTime second = TimeOf(8, 15, 32);
    server->ScanIntervalSet(0.25);
    server->TemperatureUnitsSet(Orvik::Unit::Fahrenheit);
    server->ScanStartTimeSet(start);
    // Probe 7 is named before probe 3, yet Oven is expected ahead of CJ: rows are served in order
    // of id, not of arrival. Names, temperatures and timestamps share that order, so a client can
    // match them by position.
    server->ProbeNameSet(7, "CJ");
    server->ProbeNameSet(3, "Oven");
    // The value has more digits than are served: 23.456789 is expected as 23.4568, six significant
    // digits, while 25 comes without a decimal point.
    server->ProbeValueSet(3, first, 23.456789);
    server->ProbeValueSet(7, second, 25);

    const std::string system = Dde::TopicPathOf("System");
    const std::string topic = Dde::TopicPathOf("Quorvane.qvc");
    // A dot is not allowed in an element of a D-Bus object path, so it appears as an underscore
    // and its hex code, 2e.
    EXPECT_EQ(topic, "/org/orvik/Quorvane/DDE/Quorvane_2eqvc");
    const struct {
        std::string path;
        const char* item;
        QByteArray reply;
    } cases[] = {
        {system, "Topics", Text("Quorvane.qvc\tSystem")},
        {system, "SysItems", Text("Topics\tSysItems\tTopicItemList\tFormats\t\x05")},
        {system, "TopicItemList", Text("Topics\tSysItems\tTopicItemList\tFormats\t\x05")},
        {system, "Status", Text("Ready")},
        {system, "Formats", Text("TEXT")},
        {system, "Help",
         Text("Welcome to the QVMonitor DDE Service.  Querying the \"Topics\" item of the \"System\" topic gives "
              "the name of the qvc topic specific to the current hardware.  Then, ask for item \"TopicItemList\" "
              "on the given qvc topic name to get a tab delimited list of available information items.")},
        {topic, "TopicItemList",
         Text("Average Scan Interval\tProbe Names\tScan Start Time\tTemperatures\tTimestamps\tTemperature Units")},
        {topic, "Average Scan Interval", Text("0.25")},
        {topic, "Probe Names", Text("Oven\tCJ\t")},
        {topic, "Scan Start Time", Text(start.str(false).c_str())},
        {topic, "Temperatures", Text("23.4568\t25\t")},
        {topic, "Timestamps", Text((first.str(true) + "\t" + second.str(true) + "\t").c_str())},
        {topic, "Temperature Units", Text("Fahrenheit")},
    };
    QDBusConnection client = Client("replies");
    for (const auto& c : cases) {
        const QDBusMessage reply = Call(client, server->BusNameGet(), c.path, "org.orvik.Quorvane.DDE.Topic", "Request",
                                        {QString::fromUtf8(c.item), QStringLiteral("TEXT")});
        // Fatal, so that the text of an error reply is never compared as if it were the item's
        // data.
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.item << ": " << reply.errorMessage().toStdString();
        EXPECT_EQ(reply.arguments().at(0).toByteArray(), c.reply) << c.item;
    }

    // A row made by a name has value 0 and time zero; tabs and line breaks in
    // names are served as blanks.
    server->ProbeNameSet(9, "a\tb\r\nc");
    const auto request = [&](const char* item) {
        return Call(client, server->BusNameGet(), topic, "org.orvik.Quorvane.DDE.Topic", "Request",
                    {QLatin1String(item), QStringLiteral("TEXT")})
            .arguments()
            .at(0)
            .toByteArray();
    };
    // Each character is replaced by one blank, so the CR and LF between b and c give two. A tab
    // left in the name would read as the end of a column and shift the names after it against
    // their values.
    EXPECT_EQ(request("Probe Names"), Text("Oven\tCJ\ta b  c\t"));
    EXPECT_EQ(request("Temperatures"), Text("23.4568\t25\t0\t"));
    EXPECT_EQ(request("Timestamps"),
              Text((first.str(true) + "\t" + second.str(true) + "\t" + CTime().str(true) + "\t").c_str()));

    // A reading that is no number, as the guide gives it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    server->ProbeValueSet(3, first, nan);
    // The sign of a value that is no number is kept in the text: nan and -nan are told apart, as
    // inf and -inf are.
    server->ProbeValueSet(7, second, -nan);
    server->ProbeValueSet(9, second, -infinity);
    EXPECT_EQ(request("Temperatures"), Text("nan\t-nan\t-inf\t"));
    // Setting a row that exists replaces its value; the reply still has three columns.
    server->ProbeValueSet(9, second, infinity);
    EXPECT_EQ(request("Temperatures"), Text("nan\t-nan\tinf\t"));
    QDBusConnection::disconnectFromBus("replies");
}

TEST_F(DDEServerTest, ErrorsOfRequestsAndAdvises)
{
    auto server = Start(missing);
    QDBusConnection client = Client("errors");
    const std::string system = Dde::TopicPathOf("System");
    const std::string topic = Dde::TopicPathOf("Quorvane.qvc");
    const std::string noData = "org.orvik.Quorvane.DDE.Error.NoData";
    const std::string format = "org.orvik.Quorvane.DDE.Error.UnsupportedFormat";
    // The cases also fix the order of the checks. ReturnMessage gives NoData with TEXT but
    // UnsupportedFormat with CF_BITMAP, so the format is looked at before the item. The format is
    // matched by case: text is refused where TEXT is served. Stopping a link that was never
    // started succeeds, even for an unknown item in an unsupported format.
    const struct {
        std::string path;
        const char* member;
        const char* item;
        const char* format;
        std::string error; // empty: a plain reply
    } cases[] = {
        {system, "Request", "ReturnMessage", "TEXT", noData},
        {system, "Request", "Temperatures", "TEXT", noData},
        {topic, "Request", "Topics", "TEXT", noData},
        {topic, "Request", "Unknown", "TEXT", noData},
        {system, "AdviseStart", "Topics", "TEXT", noData},
        {system, "AdviseStart", "Help", "TEXT", noData},
        {topic, "AdviseStart", "TopicItemList", "TEXT", noData},
        {topic, "Request", "Temperatures", "text", format},
        {system, "Request", "ReturnMessage", "CF_BITMAP", format},
        {topic, "AdviseStart", "Temperatures", "CF_BITMAP", format},
        {topic, "AdviseStop", "Nothing", "CF_BITMAP", ""},
        {system, "AdviseStop", "Topics", "TEXT", ""},
        {Dde::TopicPathOf("Other"), "Request", "Topics", "TEXT", "org.freedesktop.DBus.Error.UnknownObject"},
    };
    for (const auto& c : cases) {
        const QDBusMessage reply = Call(client, server->BusNameGet(), c.path, "org.orvik.Quorvane.DDE.Topic", c.member,
                                        {QLatin1String(c.item), QLatin1String(c.format)});
        if (c.error.empty()) {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.member << " " << c.item;
        } else {
            EXPECT_EQ(reply.errorName().toStdString(), c.error) << c.member << " " << c.item << " " << c.format;
        }
    }
    // The refused starts left no link behind, and the stops without a link did not disturb the
    // count.
    EXPECT_EQ(server->LinkedClientCount(), 0u);
    QDBusConnection::disconnectFromBus("errors");
}

TEST_F(DDEServerTest, ConnectListsTheTopicsAsked)
{
    auto server = Start(missing);
    QDBusConnection client = Client("connect");
    // An empty topic asks for every topic, with System listed first. An unknown one gets a plain
    // reply with an empty list, not an error, so a client has to look at the entries and not just
    // at the reply's type.
    const struct {
        const char* topic;
        std::vector<std::string> topics;
    } cases[] = {
        {"", {"System", "Quorvane.qvc"}},
        {"System", {"System"}},
        {"Quorvane.qvc", {"Quorvane.qvc"}},
        {"Other", {}},
    };
    for (const auto& c : cases) {
        const QDBusMessage reply = Call(client, server->BusNameGet(), Dde::ServerPath, "org.orvik.Quorvane.DDE.Server",
                                        "Connect", {QLatin1String(c.topic)});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // Checked before unpacking, because ConnectEntriesOf reads fields by position and type and
        // relies on exactly this layout.
        ASSERT_EQ(reply.signature(), "a(sso)");
        std::vector<std::string> topics;
        for (const ConnectEntry& entry : ConnectEntriesOf(reply)) {
            EXPECT_EQ(entry.service, "QVMonitor");
            // The client is told the object path, and it has to be the one TopicPathOf derives
            // from the topic's name.
            EXPECT_EQ(entry.path, Dde::TopicPathOf(entry.topic));
            topics.push_back(entry.topic);
        }
        // Compares whole vectors, so the order of the topics counts as well as their presence.
        EXPECT_EQ(topics, c.topics) << c.topic;
    }
    QDBusConnection::disconnectFromBus("connect");
}

// Texts beyond the bound are refused in any argument, without being
// repeated back; one at the bound is served as any other.
TEST_F(DDEServerTest, RefusesTextsBeyondTheBound)
{
    auto server = Start(missing);
    QDBusConnection client = Client("bound");
    const std::string system = Dde::TopicPathOf("System");
    const std::string topic = Dde::TopicPathOf("Quorvane.qvc");
    // The letter x is one byte in UTF-8 and one unit in a QString, so the length is exactly the
    // limit however it is counted. The text called beyond is one unit longer, the shortest that
    // must be refused.
    const QString atBound(static_cast<qsizetype>(Dde::ArgumentLimit), QLatin1Char('x'));
    const QString beyond = atBound + QLatin1Char('x');
    const QString text = QStringLiteral("TEXT");
    const char* const invalid = "org.freedesktop.DBus.Error.InvalidArgs";
    // The oversized text stands first in some cases and second in another, which shows that every
    // argument is measured. The last two cases use the longest text allowed: Connect lists no
    // topic for it and Request finds no such item, so both calls did reach the server.
    const struct {
        std::string path;
        const char* interface;
        const char* member;
        QVariantList arguments;
        std::string error; // empty: a plain reply
    } cases[] = {
        {Dde::ServerPath, Dde::ServerInterface, "Connect", {beyond}, invalid},
        {system, Dde::TopicInterface, "Request", {beyond, text}, invalid},
        {system, Dde::TopicInterface, "Request", {QStringLiteral("Status"), beyond}, invalid},
        {topic, Dde::TopicInterface, "AdviseStart", {beyond, text}, invalid},
        {topic, Dde::TopicInterface, "AdviseStop", {beyond, text}, invalid},
        {Dde::ServerPath, Dde::ServerInterface, "Connect", {atBound}, ""},
        {system, Dde::TopicInterface, "Request", {atBound, text}, "org.orvik.Quorvane.DDE.Error.NoData"},
    };
    for (const auto& c : cases) {
        const QDBusMessage reply = Call(client, server->BusNameGet(), c.path, c.interface, c.member, c.arguments);
        // Failure messages give the length of the first argument in place of the text.
        const std::string what = std::string(c.member) + " " + std::to_string(c.arguments.at(0).toString().size());
        if (c.error.empty()) {
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << what;
        } else {
            EXPECT_EQ(reply.errorName().toStdString(), c.error) << what;
        }
        // A reply that quoted the text would grow with it, so the error message is held to a fixed
        // bound whenever an oversized argument was sent.
        if (c.arguments.contains(beyond)) {
            EXPECT_LT(reply.errorMessage().size(), 1024) << what << ": the text is not repeated back";
        }
    }
    // The oversized AdviseStart was turned away before any link was made.
    EXPECT_EQ(server->LinkedClientCount(), 0u);
    QDBusConnection::disconnectFromBus("bound");
}

// A call of 64 MiB (the bus carries up to 128 MiB) is refused, and the
// service answers every call after it, a Ping included. The call must be
// larger than the bus library's 63 MiB receive limit, and the library moves
// it in small pieces, a few KiB per round of each event loop it passes:
// seconds, and far more on a loaded machine.
TEST_F(DDEServerTest, AnswersEveryCallAfterAHugeOne)
{
    auto server = Start(missing);
    QDBusConnection client = Client("huge");
    const std::string system = Dde::TopicPathOf("System");
    // This is 64 MiB on the bus, where each x is one byte, but twice that in memory, as a QString
    // takes two bytes for each.
    const QString huge(64 * 1024 * 1024, QLatin1Char('x'));
    // The 240000 ms replace the usual patience both for the call's own timeout and for the wait in
    // Call; raising just one of them would leave the other to end the test early.
    const QDBusMessage refused = Call(client, server->BusNameGet(), system, "org.orvik.Quorvane.DDE.Topic", "Request",
                                      {huge, QStringLiteral("TEXT")}, 240000);
    EXPECT_EQ(refused.errorName().toStdString(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_LT(refused.errorMessage().size(), 1024) << "the item is not repeated back";

    // The same client connection is used again, so a connection lost through the huge call would
    // show here too.
    const QDBusMessage status = Call(client, server->BusNameGet(), system, "org.orvik.Quorvane.DDE.Topic", "Request",
                                     {QStringLiteral("Status"), QStringLiteral("TEXT")});
    ASSERT_EQ(status.type(), QDBusMessage::ReplyMessage) << status.errorMessage().toStdString();
    EXPECT_EQ(status.arguments().at(0).toByteArray(), Text("Ready"));
    // Ping belongs to a standard interface and not to the topic's, so its answer comes from the
    // bus library and shows that this object's connection still works below the server.
    const QDBusMessage ping = Call(client, server->BusNameGet(), system, "org.freedesktop.DBus.Peer", "Ping", {});
    EXPECT_EQ(ping.type(), QDBusMessage::ReplyMessage) << ping.errorMessage().toStdString();
    QDBusConnection::disconnectFromBus("huge");
}

// Plain TEST and no fixture, since escaping needs neither a bus nor a server.
TEST(DdeNames, Escaping)
{
    // A byte other than a letter or a digit past the start becomes an underscore and two
    // lower-case hex digits. In "Lab 1\r" the blank gives _20 and the CR _0d, while the 1 stays
    // because it is not first. The underscore is escaped as well, so one in the result always
    // comes from escaping. The last text is one character of two UTF-8 bytes, and each byte is
    // escaped by itself.
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"Quorvane.qvc", "Quorvane_2eqvc"},
        {"QVMonitor", "QVMonitor"},
        {"", "_"},
        {"Lab 1\r", "Lab_201_0d"},
        {"1a9", "_31a9"},
        {"a_b", "a_5fb"},
        {"\xC3\xA9", "_c3_a9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dde::NameEscape(c.text), c.escaped) << c.text;
}

TEST_F(DDEServerTest, ServiceNamedByTheFirstLineOfTheServiceFile)
{
    const std::string file = qvtest::TempPath("DDEConfigFile.qvn");
    // No file and an empty file are different cases. The first falls back to the default name; the
    // second gives an empty service name, which is escaped to a single underscore. The CR LF case
    // shows that the CR stays part of the name, as _0d, and that the second line is not read.
    const struct {
        const char* what;
        std::optional<std::string> content;
        std::string busName;
    } cases[] = {
        {"no file", std::nullopt, "org.orvik.Quorvane.DDE.QVMonitor"},
        {"a line ended by CR LF", std::string("Lab 1\r\nsecond line\n"), "org.orvik.Quorvane.DDE.Lab_201_0d"},
        {"an empty file", std::string(), "org.orvik.Quorvane.DDE._"},
    };
    for (const auto& c : cases) {
        // Clears what the case before left behind; removing a file that is not there is no error.
        std::filesystem::remove(file);
        // Binary mode keeps the CR LF as written. The temporary stream closes at the end of this
        // statement, so the content is in the file before the server reads it.
        if (c.content) std::ofstream(file, std::ios::binary) << *c.content;
        std::vector<std::string> told;
        {
            // The server lives in this inner block so that its end can be observed: told is
            // declared outside and outlives it, and the name is looked up again afterwards.
            auto server = Start(file, &told);
            EXPECT_TRUE(server->InitializedGet()) << c.what;
            EXPECT_EQ(server->BusNameGet(), c.busName) << c.what;
            // This question goes to the bus itself and not to the server, so it can block here
            // without the event loop having to run.
            EXPECT_TRUE(
                QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromStdString(c.busName)))
                << c.what;
        }
        EXPECT_TRUE(told.empty()) << c.what;
        EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromStdString(c.busName)))
            << c.what << ": the name is released with the server";
    }
    std::filesystem::remove(file);
}

// A client written from the user guide finds the service: the names the
// guide gives are the ones the server registers and serves.
TEST_F(DDEServerTest, TheGuideNamesTheServiceAndTopicsAsTheServerServesThem)
{
    const std::string page = qvtest::GuidePage("monitor.html");
    const auto defaultName = qvtest::GuideText(page, "dde-default-service");
    ASSERT_TRUE(defaultName.has_value()) << "the guide gives the default name";
    {
        // The block ends this server before the next one starts. Both would use the same bus name
        // or object paths on the one shared connection.
        auto server = Start(missing);
        ASSERT_TRUE(server->InitializedGet());
        EXPECT_EQ(server->BusNameGet(), *defaultName);
        EXPECT_TRUE(
            QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromStdString(*defaultName)));
    }

    const std::string file = qvtest::TempPath("DDEConfigFile.qvn");
    const auto rows = qvtest::GuideTable(page, "dde-services");
    // A row holds the file's first line and the bus name that results. The sizes are asserted
    // before anything is indexed, so a changed table on the page fails with a message instead of
    // reading past its end.
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 2u);
        ASSERT_EQ(row[1].codes.size(), 1u) << row[1].text;
        std::filesystem::remove(file);
        // The row marked (no file) leaves the file absent, which tests the default name; the other
        // rows write the line the guide shows.
        if (row[0].text != "(no file)") {
            ASSERT_EQ(row[0].codes.size(), 1u) << row[0].text;
            std::ofstream(file, std::ios::binary) << row[0].codes[0] << "\n";
        }
        auto server = Start(file);
        EXPECT_EQ(server->BusNameGet(), row[1].codes[0]) << row[0].text;
    }
    std::filesystem::remove(file);

    // The configuration's topic is served at the path the guide gives.
    const auto topicPath = qvtest::GuideText(page, "dde-topic-example");
    ASSERT_TRUE(topicPath.has_value());
    // Built directly, because Start always uses Quorvane.qvc and the guide's example path belongs
    // to Demo.qvc.
    DDEServer server(QDBusConnection::sessionBus(), UnitNameOf, [](const std::string&) {});
    ASSERT_TRUE(server.Initialize("Demo.qvc", missing));
    QDBusConnection client = Client("guide");
    // The call is addressed by the name taken from the guide, not by BusNameGet, as a client that
    // knows only the guide would do.
    const QDBusMessage reply = Call(client, *defaultName, Dde::ServerPath, "org.orvik.Quorvane.DDE.Server", "Connect",
                                    {QStringLiteral("Demo.qvc")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    std::vector<std::string> paths;
    for (const ConnectEntry& entry : ConnectEntriesOf(reply))
        paths.push_back(entry.path);
    // Asking for one topic by name gives a single entry, so the path has to equal the guide's and
    // no other may come with it.
    EXPECT_EQ(paths, std::vector<std::string>{*topicPath});
    QDBusConnection::disconnectFromBus("guide");
}

// A client written from the user guide: the guide's item tables give every
// item each topic's TopicItemList names, and every item they give is served
// in the form they give it; only the configuration's data items link.
TEST_F(DDEServerTest, TheGuideGivesEveryItemOfBothTopicsInTheFormServed)
{
    const std::string page = qvtest::GuidePage("monitor.html");
    DDEServer server(QDBusConnection::sessionBus(), UnitNameOf, [](const std::string&) {});
    ASSERT_TRUE(server.Initialize("Demo.qvc", missing));
    server.ScanIntervalSet(0.625);
    server.TemperatureUnitsSet(Orvik::Unit::Celsius);
    server.ScanStartTimeSet(TimeOf(7, 15, 58));
    server.ProbeNameSet(1, "Type K");
    server.ProbeNameSet(3, "Voltmeter");
    server.ProbeNameSet(5, "Simulated reference"); // named, without a value yet
    server.ProbeValueSet(1, TimeOf(7, 15, 59), 101.234);
    // A value this small is served with an exponent: 0.0000151 becomes 1.51e-05, still with no
    // more than six significant digits.
    server.ProbeValueSet(3, TimeOf(7, 15, 59), 0.0000151);
    // The number of rows made above, for ids 1, 3 and 5. It goes to the form check along with each
    // value and has to follow when probes are added here.
    const std::size_t inputs = 3;

    QDBusConnection client = Client("items");
    const auto call = [&](const std::string& path, const char* member, const std::string& item) {
        return Call(client, server.BusNameGet(), path, "org.orvik.Quorvane.DDE.Topic", member,
                    {QString::fromStdString(item), QStringLiteral("TEXT")});
    };
    // The value of a reply, without its zero byte.
    const auto valueOf = [](const QDBusMessage& reply) {
        // value(0) gives an empty variant when a reply has no arguments, where at(0) would be out
        // of range. The check for the zero byte then reports the failure.
        const QByteArray data = reply.arguments().value(0).toByteArray();
        EXPECT_TRUE(data.endsWith('\0')) << data.toStdString();
        return data.left(data.size() - 1).toStdString();
    };
    // Filled in the second pass of the loop below, and compared with exact texts once all items
    // have passed the check of their form.
    std::map<std::string, std::string> values; // of the configuration's topic
    for (const bool system : {true, false}) {
        const std::string path = Dde::TopicPathOf(system ? "System" : "Demo.qvc");
        const auto items = qvtest::DdeGuideItems(page, system ? "dde-system-items" : "dde-topic-items");
        ASSERT_FALSE(items.empty()) << "the guide gives the items of the " << (system ? "System" : "configuration's")
                                    << " topic";
        // The names go into sets, so the comparison does not depend on the order of the guide's
        // rows or of the served list.
        std::set<std::string> named;
        for (const auto& item : items)
            named.insert(item.item);

        const QDBusMessage list = call(path, "Request", "TopicItemList");
        ASSERT_EQ(list.type(), QDBusMessage::ReplyMessage) << list.errorMessage().toStdString();
        std::set<std::string> listed;
        // The System topic's list ends in an entry \x05, which is no item name and is left out, as
        // are empty entries such as one after a closing tab.
        for (const QByteArray& entry : QByteArray::fromStdString(valueOf(list)).split('\t'))
            if (!entry.isEmpty() && entry != "\x05") listed.insert(entry.toStdString());
        ASSERT_FALSE(listed.empty());
        for (const std::string& item : listed)
            EXPECT_TRUE(named.contains(item)) << "the guide leaves out " << item;

        // The loop above showed that the guide leaves out no listed item. This one goes the other
        // way: each item in the guide is requested, including those it describes as giving no
        // data, which have to fail with the error name it prints.
        for (const auto& item : items) {
            const QDBusMessage reply = call(path, "Request", item.item);
            if (item.form == "no data") {
                EXPECT_EQ(reply.errorName().toStdString(), item.printed) << item.item;
            } else {
                ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage)
                    << "the guide names " << item.item << ", which is not served: " << reply.errorName().toStdString();
                const std::string value = valueOf(reply);
                EXPECT_EQ(qvtest::DdeFormMismatch(item, value, inputs), "");
                if (!system) values[item.item] = value;
            }
            // The rule for links: no item of the System topic can be linked, and on the
            // configuration's topic all can but TopicItemList.
            const bool links = !system && item.item != "TopicItemList";
            const QDBusMessage advise = call(path, "AdviseStart", item.item);
            EXPECT_EQ(advise.type(), links ? QDBusMessage::ReplyMessage : QDBusMessage::ErrorMessage) << item.item;
            if (!links) {
                EXPECT_EQ(advise.errorName().toStdString(), "org.orvik.Quorvane.DDE.Error.NoData") << item.item;
            }
            // Sent for every item, linked or not, because a stop without a link succeeds too. It
            // ends each link before the next item is tried, so the client count is back at zero
            // after the loops.
            call(path, "AdviseStop", item.item);
        }
    }
    EXPECT_EQ(server.LinkedClientCount(), 0u);

    // The third input has a name but no value yet.
    const auto none = qvtest::GuideText(page, "dde-time-none");
    ASSERT_TRUE(none.has_value());
    // An item that never got into the map would read as an empty string here and fail the
    // comparison. The unset third input still has its column, with value 0, so the columns of the
    // two items stay aligned.
    EXPECT_EQ(values["Temperatures"], "101.234\t1.51e-05\t0\t");
    EXPECT_EQ(values["Timestamps"], "03/04/2026 07:15:59\t03/04/2026 07:15:59\t" + *none + "\t");
    QDBusConnection::disconnectFromBus("items");
}

// Each failure tells the user why, under the monitor's own first line.
TEST_F(DDEServerTest, FailuresTellTheUserWhyAndReleaseEverything)
{
    const std::string longFile = qvtest::TempPath("long.qvn");
    // The prefix org.orvik.Quorvane.DDE. has 23 characters, and x needs no escape, so 240 of them
    // make the bus name 263 characters long, over the limit of 255.
    std::ofstream(longFile, std::ios::binary) << std::string(240, 'x') << "\n";

    QDBusConnection other = Client("owner");
    // The name is held by another connection of this same process, which is why the expected
    // message gives this program's name and getpid().
    ASSERT_TRUE(other.registerService(QStringLiteral("org.orvik.Quorvane.DDE.QVMonitor")));
    // No bus listens at this path, so the connection object exists but is not connected. Two of
    // the cases hand it to the server in that state.
    QDBusConnection noBus = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "nobus");
    ASSERT_FALSE(noBus.isConnected());
    // The bus library's own words, as the user is to read them.
    const std::string unreachable = noBus.lastError().message().toStdString();
    ASSERT_NE(unreachable.find("/nonexistent/bus"), std::string::npos) << unreachable;

    const std::string goesOn = "\nThe monitor goes on without serving its live values on the bus.";
    // Each case starts a server in a state where Initialize has to fail. The last two share the
    // unconnected noBus and differ only in the environment variable, which decides whether the
    // user reads that the bus cannot be reached or that none is named.
    const struct {
        const char* what;
        QDBusConnection connection;
        std::string serviceFile;
        const char* busAddress; // DBUS_SESSION_BUS_ADDRESS; empty: unset
        std::string told;
    } cases[] = {
        {"bus name over 255 characters", QDBusConnection::sessionBus(), longFile, "unix:path=/run/bus",
         "The service name in " + longFile + " makes the bus name 263 characters long; the bus takes at most 255."},
        {"name owned by another program", QDBusConnection::sessionBus(), missing, "unix:path=/run/bus",
         "The bus name org.orvik.Quorvane.DDE.QVMonitor is taken by another program: qvdde_tests (process " +
             std::to_string(::getpid()) + "). A service name of this monitor's own goes into the first line of " +
             missing + "."},
        {"bus unreachable", noBus, missing, "unix:path=/nonexistent/bus",
         "The session bus cannot be reached: " + unreachable + "."},
        {"no bus named", noBus, missing, "",
         "There is no session bus: DBUS_SESSION_BUS_ADDRESS is not set (" + unreachable + ")."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> told;
        DDEServer server(c.connection, UnitNameOf, [&](const std::string& text) { told.push_back(text); });
        {
            // The variable is set for the Initialize call alone, inside its own block, and the
            // checks that follow do not depend on it.
            const qvtest::CEnvironmentSet address("DBUS_SESSION_BUS_ADDRESS", c.busAddress);
            EXPECT_FALSE(server.Initialize("Quorvane.qvc", c.serviceFile)) << c.what;
        }
        EXPECT_FALSE(server.InitializedGet()) << c.what;
        // Comparing the whole vector shows that a failure is told once, as a single text: the
        // heading, the reason, and the line saying that the monitor goes on.
        EXPECT_EQ(told, std::vector<std::string>{"Error initializing DDE.\n" + c.told + goesOn}) << c.what;
        // Its objects are gone again: a working server may take the same paths.
        server.ProbeValueSet(1, CTime(), 1);
    }
    // Every failed start released its objects: one on the same connection starts.
    other.unregisterService(QStringLiteral("org.orvik.Quorvane.DDE.QVMonitor"));
    // This start needs the default name, which the owner connection has just given up; while it
    // was held, a start failed as in the second case.
    auto server = Start(missing);
    EXPECT_TRUE(server->InitializedGet());
    QDBusConnection::disconnectFromBus("owner");
    QDBusConnection::disconnectFromBus("nobus");
    std::filesystem::remove(longFile);
}

TEST_F(DDEServerTest, AdviseOncePerScanToLinkedClientsOnly)
{
    auto server = Start(missing);
    const std::string topic = Dde::TopicPathOf("Quorvane.qvc");
    QDBusConnection linked = Client("linked");
    QDBusConnection bystander = Client("bystander");
    AdviseSink linkedSink;
    AdviseSink bystanderSink;
    // Both clients subscribe in the same way, and just one of them will ask for a link. A signal
    // reaching the bystander would mean that the server had broadcast it.
    for (auto [connection, sink] : {std::pair{&linked, &linkedSink}, std::pair{&bystander, &bystanderSink}}) {
        // The empty first argument accepts the signal from any sender, so nothing on the client's
        // side filters by service. The SLOT text has to match the slot's parameter types, or the
        // connection fails at run time and not when compiling.
        ASSERT_TRUE(connection->connect(QString(), QString::fromStdString(topic),
                                        QStringLiteral("org.orvik.Quorvane.DDE.Topic"), QStringLiteral("Advise"), sink,
                                        SLOT(Advise(QString, QString, QByteArray))));
    }
    const auto advise = [&](const char* member) {
        const QDBusMessage reply = Call(linked, server->BusNameGet(), topic, "org.orvik.Quorvane.DDE.Topic", member,
                                        {QStringLiteral("Temperatures"), QStringLiteral("TEXT")});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << member;
    };
    advise("AdviseStart");
    EXPECT_EQ(server->LinkedClientCount(), 1u);
    EXPECT_TRUE(linkedSink.received.empty()) << "starting a link sends nothing";

    // Nothing while rows are being made, nor for a value below the last id;
    // the last id's value closes the scan. Signals from one sender keep their
    // order, so each expected one shows that none came before it.
    server->ProbeValueSet(3, CTime(), 1);
    // These first values for 3 and 7 only make the rows, so nothing is sent although 7 is the
    // highest id. The second value for 3 is not the last of the scan; the second for 7 is, and
    // sends 3 and 4 together.
    server->ProbeValueSet(7, CTime(), 2);
    server->ProbeValueSet(3, CTime(), 3);
    server->ProbeValueSet(7, CTime(), 4);
    ASSERT_TRUE(Eventually([&] { return !linkedSink.received.empty(); }));
    EXPECT_EQ(linkedSink.received, std::vector<std::string>{"Temperatures|" + Text("3\t4\t").toStdString()});

    // Id 9 is a new row and from now on the last one. Its first value sends nothing, and 7 no
    // longer closes a scan, so the 6 is held until the next value for 9 sends 3, 6 and 7.
    server->ProbeValueSet(9, CTime(), 5);
    server->ProbeValueSet(7, CTime(), 6);
    server->ProbeValueSet(9, CTime(), 7);
    ASSERT_TRUE(Eventually([&] { return linkedSink.received.size() >= 2; }));
    EXPECT_EQ(linkedSink.received.back(), "Temperatures|" + Text("3\t6\t7\t").toStdString());

    // A second start keeps one link; a stop ends it.
    advise("AdviseStart");
    // If the second start had added another link, this value would arrive twice and the list
    // compared below would be one entry too long.
    server->ProbeValueSet(9, CTime(), 8);
    advise("AdviseStop");
    EXPECT_EQ(server->LinkedClientCount(), 0u);
    // Set while no link exists, so the 9 must never arrive. The 10 set after the new start is the
    // fourth signal expected, and its arrival shows that the 9 was not merely late.
    server->ProbeValueSet(9, CTime(), 9);
    advise("AdviseStart");
    server->ProbeValueSet(9, CTime(), 10);
    ASSERT_TRUE(Eventually([&] { return linkedSink.received.size() >= 4; }));
    const auto advised = [](const char* values) { return "Temperatures|" + Text(values).toStdString(); };
    EXPECT_EQ(linkedSink.received, (std::vector<std::string>{advised("3\t4\t"), advised("3\t6\t7\t"),
                                                             advised("3\t6\t8\t"), advised("3\t6\t10\t")}));

    // An advise tells an update, not a change: an instrument reporting the
    // same interval at each scan has it advised each time.
    const QDBusMessage linkInterval =
        Call(linked, server->BusNameGet(), topic, "org.orvik.Quorvane.DDE.Topic", "AdviseStart",
             {QStringLiteral("Average Scan Interval"), QStringLiteral("TEXT")});
    ASSERT_EQ(linkInterval.type(), QDBusMessage::ReplyMessage);
    // The same interval is set twice and both calls have to send, so a comparison with the old
    // value would break this. The link for Temperatures is still open, but a change of interval
    // sends nothing for it.
    server->ScanIntervalSet(0.625);
    server->ScanIntervalSet(0.625);
    ASSERT_TRUE(Eventually([&] { return linkedSink.received.size() >= 6; }));
    const std::string interval = "Average Scan Interval|" + Text("0.625").toStdString();
    // The first four entries are the temperatures checked above; what follows them must be the two
    // intervals and nothing else.
    EXPECT_EQ(std::vector<std::string>(linkedSink.received.begin() + 4, linkedSink.received.end()),
              (std::vector<std::string>{interval, interval}));

    // The bystander's round trip comes after any signal sent to it.
    Call(bystander, server->BusNameGet(), topic, "org.orvik.Quorvane.DDE.Topic", "Request",
         {QStringLiteral("Temperatures"), QStringLiteral("TEXT")});
    // Runs whatever is still waiting in this thread's queue, so a signal that had reached the
    // bystander's connection would be in its sink before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(bystanderSink.received.empty());

    // A client that leaves the bus loses its links: seen linked first.
    {
        // The variable is a handle to the connection, which stays open while a handle exists. The
        // block lets it go first, so that disconnectFromBus really closes the connection and the
        // client leaves the bus.
        QDBusConnection leaving = Client("leaving");
        const QDBusMessage reply = Call(leaving, server->BusNameGet(), topic, "org.orvik.Quorvane.DDE.Topic",
                                        "AdviseStart", {QStringLiteral("Timestamps"), QStringLiteral("TEXT")});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The count is of clients, not of links: the linked client has two items open and counts
        // once, and the leaving one makes two.
        ASSERT_EQ(server->LinkedClientCount(), 2u);
    }
    QDBusConnection::disconnectFromBus("leaving");
    // The departure reaches the server as an event from the bus, so the count has to be awaited
    // and would not have changed yet right after the disconnect.
    EXPECT_TRUE(Eventually([&] { return server->LinkedClientCount() == 1; })) << "only the linked client is left";
    QDBusConnection::disconnectFromBus("linked");
    QDBusConnection::disconnectFromBus("bystander");
}

// Reads a topic from a process that uses a different D-Bus library. gdbus looks at the object's
// introspection data to learn the types of a method's arguments, so this call also depends on what
// introspect returns.
TEST_F(DDEServerTest, GdbusReadsTheTopics)
{
    auto server = Start(missing);
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"), {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                          QString::fromStdString(server->BusNameGet()), QStringLiteral("--object-path"),
                                          QStringLiteral("/org/orvik/Quorvane/DDE/System"), QStringLiteral("--method"),
                                          QStringLiteral("org.orvik.Quorvane.DDE.Topic.Request"),
                                          QStringLiteral("Topics"), QStringLiteral("TEXT")});
    // The wait runs the event loop, since the server has to answer gdbus from this thread.
    // QProcess's own blocking wait would leave gdbus without a reply.
    ASSERT_TRUE(Eventually([&] { return gdbus.state() == QProcess::NotRunning; }));
    EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();
    // gdbus prints the reply as a tuple. The form b'...' is used for a byte array that ends in a
    // zero byte, which is then not printed, so this output also shows that the closing zero was
    // sent.
    EXPECT_EQ(gdbus.readAllStandardOutput().trimmed().toStdString(), "(b'Quorvane.qvc\\tSystem',)");
}

} // namespace

#include "DDEServerTest.moc"

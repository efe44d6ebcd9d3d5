// End to end: the values of a new input monitor on the demonstration
// configuration reach other programs on the session bus and over TCP.
#include "InputMonitorSupport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include <QAction>
#include <QProcess>
#include <QStringList>

#include "HAL/Device.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Dialogs.h"
#include "Shell/Engine.h"
#include "Workspace/WorkspaceDoc.h"
#include "qvtest/TcpClient.h"
#include "xstl/exceptions.h"

namespace {

using namespace InputMonitorTest;
using QuorvaneTCPDataServer::CMessage;

// An item of the configuration topic read with gdbus, as its text (gdbus
// prints the bytes as b'...' without the closing zero byte). Runs the event
// loop meanwhile: the server answers on this thread.
std::string TopicRequest(const QString& item)
{
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                 QStringLiteral("org.orvik.Quorvane.DDE.QVMonitor"), QStringLiteral("--object-path"),
                 QStringLiteral("/org/orvik/Quorvane/DDE/Demo_2eqvc"), QStringLiteral("--method"),
                 QStringLiteral("org.orvik.Quorvane.DDE.Topic.Request"), item, QStringLiteral("TEXT")});
    if (!EventsUntil([&] { return gdbus.state() == QProcess::NotRunning; }) || gdbus.exitCode() != 0) return "<failed>";
    const std::string printed = gdbus.readAllStandardOutput().trimmed().toStdString();
    const std::string head = "(b'", tail = "',)";
    if (printed.rfind(head, 0) != 0 || printed.size() < head.size() + tail.size()) return "<" + printed + ">";
    return printed.substr(head.size(), printed.size() - head.size() - tail.size());
}

// The fields of a tab-separated reply as gdbus escapes it ("\t" literally).
std::vector<std::string> Fields(const std::string& reply)
{
    std::vector<std::string> fields;
    std::string::size_type begin = 0;
    for (std::string::size_type tab; (tab = reply.find("\\t", begin)) != std::string::npos; begin = tab + 2)
        fields.push_back(reply.substr(begin, tab - begin));
    if (begin != reply.size()) fields.push_back(reply.substr(begin) + "<no tab>");
    return fields;
}

bool IsNumber(const std::string& text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

TEST(DataExchangeDemo, ValuesReachTheSessionBusAndTcpClients)
{
    const std::uint16_t port = qvtest::FreePort();
    qvtest::CMonitorDemo demo({{Workspace::TemplateAdd, false, Workspace::CommandsConnect}, InputMonitorRegistration()},
                              qvtest::DataExchange{true, port});
    ASSERT_TRUE(demo.StartedGet());
    ASSERT_NE(demo.ApplicationGet().TcpServerGet(), nullptr);
    // A new workspace makes an input monitor; reopened, the workspace names
    // the inputs to the servers.
    const auto created = [&](const QString& name) {
        return [&demo, name](QDialog& dialog) {
            auto& create = dynamic_cast<CDocCreateDialog&>(dialog);
            create.LocationEdit()->setText(demo.FolderGet());
            create.TitleEdit()->setText(name);
            dialog.accept();
        };
    };
    demo.ui->Dialog(created("lab")).Dialog(created("exchange")).Answer(Orvik::Ui::Button::Ok);
    demo.MainFrameGet().CommandGet(Command::NewWorkspace)->trigger();
    ASSERT_NE(WorkspaceGet(), nullptr);
    demo.MainFrameGet().CommandsUpdate();
    demo.MainFrameGet().CommandGet(Command::CloseWorkspace)->trigger();
    demo.ui->Answer(Orvik::Ui::Button::Ok); // the differential reminder
    ASSERT_NE(demo.ApplicationGet().OpenDocumentFile(demo.PathOf("lab.qvw")), nullptr);
    auto* workspace = dynamic_cast<Workspace::CWorkspaceDoc*>(WorkspaceGet());
    ASSERT_NE(workspace, nullptr);
    ASSERT_EQ(workspace->DocumentsGet().size(), 1u);
    auto* document = dynamic_cast<CInputDoc*>(workspace->DocumentsGet().front());
    ASSERT_NE(document, nullptr);
    std::map<unsigned short, std::string> aliases;
    for (const auto& input : document->InputsGet())
        aliases[input->tessel::Property::id<Orvik::IO::AIO, unsigned short>::get()] =
            input->tessel::Property::alias<Orvik::IO::AIO>::get();
    ASSERT_EQ(aliases.size(), 5u);

    // The welcome carries the first scan interval the hardware had when the
    // server started (0 or the simulator's when the devices had not signed on
    // by then), and each input once it has a value: connect until every
    // input has one.
    std::set<double> intervals = {0.0};
    {
        Orvik::Quorvane::CDeviceAccess access;
        for (const auto& device : Orvik::Quorvane::CDeviceAccess::EngineGet()->ConnectionEnumerate())
            if (device->GetScanInterval() > 0) intervals.insert(device->GetScanInterval());
    }
    ASSERT_GT(intervals.size(), 1u);
    std::unique_ptr<Plintho::Network::TCP::CConnection> client;
    QuorvaneTCPDataServer::CMessageDecoder decoder;
    CMessage welcome;
    EXPECT_TRUE(EventsUntil([&] {
        client = std::make_unique<Plintho::Network::TCP::CConnection>("127.0.0.1", port);
        client->TimeoutSet(60000);
        decoder = QuorvaneTCPDataServer::CMessageDecoder();
        welcome = qvtest::NextMessage(*client, decoder);
        return welcome.UnsignedGet(1) == aliases.size();
    })) << "every input's value within a minute";
    ASSERT_EQ(welcome.IdGet(), CMessage::WelcomeId);
    EXPECT_EQ(intervals.count(welcome.DoubleGet(0)), 1u) << welcome.DoubleGet(0);
    ASSERT_EQ(welcome.UnsignedGet(1), aliases.size());
    for (std::size_t k = 0; k < aliases.size(); ++k) {
        const auto id = static_cast<unsigned short>(welcome.UnsignedGet(2 + 2 * k));
        ASSERT_EQ(aliases.count(id), 1u) << id;
        EXPECT_EQ(welcome.TextGet(3 + 2 * k), aliases[id]);
    }

    // The model 201 scans its four inputs together: after each scan every one
    // of their values reaches the client, none of them left behind while
    // another comes scan after scan. Read as they come, while the program
    // runs.
    {
        namespace Demo = Orvik::Demo;
        const std::uint16_t scanned[] = {Demo::TypeK, Demo::ColdJunction, Demo::Voltmeter, Demo::DifferentialK};
        std::map<std::uint32_t, int> values;
        const auto most = [&] {
            int count = 0;
            for (const std::uint16_t id : scanned)
                count = std::max(count, values[id]);
            return count;
        };
        const auto least = [&] {
            int count = std::numeric_limits<int>::max();
            for (const std::uint16_t id : scanned)
                count = std::min(count, values[id]);
            return count;
        };
        bool closed = false;
        const auto readWhatCame = [&] {
            for (;;) {
                try {
                    if ((client->Poll(Plintho::Network::State::Read, 0) & Plintho::Network::State::Read) == 0) return;
                } catch (const xstl::timeout&) {
                    return;
                }
                char buffer[4096];
                const std::uint16_t received = client->Read(buffer, sizeof buffer);
                if (received == 0) {
                    closed = true;
                    return;
                }
                decoder.Feed(buffer, received);
                CMessage message;
                while (decoder.Next(message) == QuorvaneTCPDataServer::CMessageDecoder::Result::Message)
                    if (message.IdGet() == CMessage::DataId) ++values[message.UnsignedGet(0)];
            }
        };
        constexpr int scans = 8;
        EXPECT_TRUE(EventsUntil([&] {
            readWhatCame();
            return closed || most() >= scans;
        })) << "values of "
            << scans << " scans within a minute";
        // The client may have come in the middle of a scan, and a scan's
        // values may be on their way: each input is at most that one scan
        // behind the one counted most, once the scan's values have come.
        EXPECT_TRUE(EventsUntil([&] {
            readWhatCame();
            return closed || least() >= most() - 1;
        }));
        EXPECT_FALSE(closed);
        for (const std::uint16_t id : scanned)
            EXPECT_GE(values[id], most() - 1) << aliases[id] << " of " << most() << " scans";
    }

    // On the bus: a number and a tab for each user-visible input, the
    // thermocouple's a reading (rows the names made start at 0), and the names.
    const std::string temperatures = TopicRequest("Temperatures");
    const auto values = Fields(temperatures);
    ASSERT_EQ(values.size(), aliases.size()) << temperatures;
    EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](const std::string& f) { return IsNumber(f); }))
        << temperatures;
    EXPECT_NE(values.front(), "0") << temperatures;
    std::vector<std::string> names;
    for (const auto& [id, alias] : aliases)
        names.push_back(alias);
    EXPECT_EQ(Fields(TopicRequest("Probe Names")), names);

    // Request 0: the latest value, with its input's alias and unit.
    const std::string request = CMessage(CMessage::DataId).Encode();
    client->Write(request.data(), static_cast<std::uint16_t>(request.size()));
    const CMessage data = qvtest::NextMessage(*client, decoder);
    ASSERT_EQ(data.IdGet(), CMessage::DataId);
    const auto id = static_cast<unsigned short>(data.UnsignedGet(0));
    ASSERT_EQ(aliases.count(id), 1u) << id;
    EXPECT_EQ(data.TextGet(1), aliases[id]);
    EXPECT_TRUE(std::isfinite(data.DoubleGet(2)));
    EXPECT_TRUE((std::set<std::string>{"\u00b0C", "V"}.count(data.TextGet(3)) == 1)) << data.TextGet(3);
    EXPECT_TRUE(demo.ui->Failures().isEmpty()) << demo.ui->Failures().join("\n").toStdString();
}

} // namespace

#include "Demo/DemoFiles.h"

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>

#include "Database/QuorvaneDb.h"
#include "Demo/DemoDocument.h"
#include "HAL/HostServices.h"
#include "Input/InputMonitorFile.h"
#include "LogManager/LogClock.h"
#include "LogManager/LogManagerFile.h"
#include "Plintho/File/AtomicFile.h"
#include "Profile/Profile.h"
#include "Shell/Placement.h"
#include "Workspace/InputRecordOf.h"
#include "Workspace/WorkspaceFile.h"
#include "device/Input.h"
#include "io/AInput.h"
#include "io/Unit.h"

namespace Orvik::Demo {

namespace {

namespace fs = std::filesystem;
using Quorvane::Placement;

// The log's interval: a row a second.
const Plintho::System::Time::CRelativeTime LogInterval(0, 0, 0, 1);

// A document file as the program saves one: the frame's placement, then
// what the document's own writer gives.
void DocumentSave(const fs::path& path, const Placement& placement, const std::function<void(std::ostream&)>& body)
{
    std::ostringstream stream;
    stream.exceptions(std::ios::failbit | std::ios::badbit);
    placement.Write(stream);
    body(stream);
    Plintho::File::CAtomicFile::Save(path.string(), stream.str());
}

Placement Frame(Placement::Show show, int left, int top, int right, int bottom)
{
    Placement placement;
    placement.show = show;
    placement.left = left;
    placement.top = top;
    placement.right = right;
    placement.bottom = bottom;
    return placement;
}

// The monitor charts the temperatures its axis shows, in Celsius, but the
// differential thermocouple; the voltmeter would have no line. The chart
// samples both too, and their rows in the report tick them in.
void InputMonitorWrite(const fs::path& path, const std::string& configuration)
{
    Quorvane::Input::InputMonitorFile file;
    file.configurationPath = configuration;
    file.ids = {TypeK, ColdJunction, SimulatedReference};
    file.displayUnit = Unit::Celsius;
    DocumentSave(path, Frame(Placement::Maximised, 0, 0, 800, 560), [&](std::ostream& out) { file.Write(out); });
}

// The log's database as the log settings dialog creates one: timed, every
// input, temperatures in Celsius and the voltmeter in volts, the inputs'
// names as aliases.
void LogCreate(const fs::path& path, const Config::CManager& configuration)
{
    Quorvane::Database::CQuorvaneDb::Info info;
    info.interval = LogInterval;
    for (const auto& input : configuration.inputs)
        info.channels[input.id] = input.id == Voltmeter ? Unit::Volts : Unit::Celsius;
    std::map<std::uint16_t, std::string> names;
    for (const auto& input : configuration.inputs)
        names[input.id] = input.name;
    // No device engine runs here: the aliases come from the configuration.
    struct AliasSource {
        explicit AliasSource(std::map<std::uint16_t, std::string>& names)
        {
            Quorvane::Database::CQuorvaneDb::InputAliasSourceSet(
                [&names](std::uint16_t id) -> std::optional<std::string> {
                    const auto found = names.find(id);
                    if (found == names.end()) return std::nullopt;
                    return found->second;
                });
        }
        ~AliasSource() { Quorvane::Database::CQuorvaneDb::InputAliasSourceSet({}); }
        AliasSource(const AliasSource&) = delete;
        AliasSource& operator=(const AliasSource&) = delete;
    } source(names);
    Quorvane::Database::CQuorvaneDb::Create(path.string(), info);
}

void LogManagerWrite(const fs::path& path, const std::string& configuration, const fs::path& log,
                     const Config::CManager& document)
{
    Quorvane::Database::LogRecord record;
    record.path = log.string();
    record.description = "Demo log";
    record.start = record.stop = Quorvane::Database::LogNow();
    record.interval = LogInterval;
    for (const auto& input : document.inputs)
        record.ids.push_back(input.id);
    Quorvane::Database::LogManagerContent content;
    content.configurationPath = configuration;
    content.logs = {record};
    content.defaultInterval = LogInterval;
    DocumentSave(path, Frame(Placement::Normal, 40, 40, 640, 340),
                 [&](std::ostream& out) { Quorvane::Database::CLogManagerFile::Write(out, content); });
}

// The inputs as the device engine makes them from the configuration; no
// device is made, configured or started.
class CInputs : public Device::CInput {
public:
    explicit CInputs(const Config::CManager& document) { InputsAdd(document); }
};

// Members by full path, the monitor active so its frame comes up on top;
// each input's record as the program saves it from the inputs the
// configuration makes (the server that names the inputs to other programs
// learns them from these), and an empty alarm file name, as a workspace
// never saved holds: the first save makes Demo.qva from the defaults.
void WorkspaceWrite(const fs::path& path, const Config::CManager& document, const std::string& configuration,
                    const fs::path& monitor, const fs::path& logManager)
{
    Quorvane::Workspace::WorkspaceRecord record;
    record.configuration = configuration;
    const CInputs engine(document);
    std::vector<xstl::handle<IO::AInput>> inputs;
    engine.NodeEnumerate(inputs);
    for (const auto& input : inputs)
        record.inputs.push_back(Quorvane::Workspace::InputRecordOf(*input));
    record.active = monitor.string();
    record.members = {logManager.string(), monitor.string()};
    record.alarm.clear();
    const std::string text = Quorvane::Workspace::CWorkspaceFile::Write(record);
    DocumentSave(path, Placement(), [&](std::ostream& out) { out.write(text.data(), std::streamsize(text.size())); });
}

bool Missing(const fs::path& path)
{
    std::error_code error;
    return !fs::exists(path, error) && !error;
}

void ProfileSet(const char* entry, const fs::path& value)
{
    Profile::CProfile profile;
    if (!profile.TextSet(Profile::Settings, entry, QString::fromStdString(value.string())))
        throw std::runtime_error("cannot write " + profile.FileNameGet().toStdString());
}

} // namespace

void FilesWrite(const fs::path& folder)
{
    // The program compares paths as text: one clean absolute form for all.
    fs::path base = fs::absolute(folder).lexically_normal();
    if (base.has_parent_path() && base.filename().empty()) base = base.parent_path();
    fs::create_directories(base);
    const fs::path configurationPath = base / ConfigurationName;
    const std::string configuration = configurationPath.string();
    const Config::CManager document = Demo();
    document.Write(configuration);
    DemoOne().Write((base / OneInstrumentName).string());

    const fs::path workspace = base / WorkspaceName;
    const fs::path monitor = base / InputMonitorName;
    const fs::path logManager = base / LogManagerName;
    const fs::path log = base / LogName;
    if (Missing(monitor)) InputMonitorWrite(monitor, configuration);
    // A journal left beside a missing database would be applied to a new one.
    if (Missing(log) && Missing(log.string() + "-wal") && Missing(log.string() + "-journal")) LogCreate(log, document);
    if (Missing(logManager)) LogManagerWrite(logManager, configuration, log, document);
    if (Missing(workspace)) WorkspaceWrite(workspace, document, configuration, monitor, logManager);

    ProfileSet(Profile::ConfigurationPath, configurationPath);
    ProfileSet(Profile::LastWorkspace, workspace);
    // The demo runs on our stand-in converters even where a vendor's library
    // is installed: it never drives real hardware.
    if (!Profile::CProfile().IntegerSet(Profile::Settings, HAL::Host::Profile::StandInLibraries, 1))
        throw std::runtime_error("cannot write " + Profile::CProfile().FileNameGet().toStdString());
}

} // namespace Orvik::Demo

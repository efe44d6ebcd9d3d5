// The guide's "Setting up an instrument" (docs/guide/monitor.html) followed
// step by step as a new user does, on a fresh profile in a home folder: the
// administrator version's editor makes a configuration of the simulated
// converter, a type K thermocouple and its cold junction through its dialogs,
// with the values the guide's table gives; the Options name it; a workspace's
// input monitor shows plausible temperatures that move within seconds; a
// timed log of both records them. And a configuration whose inputs have no
// names (as the editor once made them) is shown and logged under names of
// their own, not refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "Admin/AdminDoc.h"
#include "Admin/ConfigDialogWidgets.h"
#include "Input/InputDoc.h"
#include "Input/InputReport.h"
#include "Input/InputWnd.h"
#include "LogDb/Connection.h"
#include "LogManager/LogDoc.h"
#include "LogManager/LogIO.h"
#include "LogManager/LogIOModel.h"
#include "LogManager/LogView.h"
#include "Monitor/Templates.h"
#include "Shell/Dialogs.h"
#include "Shell/MainFrame.h"
#include "Shell/OptionsDialog.h"
#include "Shell/Workspace.h"
#include "qvtest/EventsUntil.h"
#include "qvtest/FreshAccount.h"
#include "qvtest/GuideTables.h"
#include "qvtest/MonitorRun.h"

namespace {

using namespace Orvik::Quorvane;
using Orvik::Quorvane::Database::CLogDoc;
using Orvik::Quorvane::Database::CLogIO;
using Orvik::Quorvane::Database::CLogIOModel;
using Orvik::Quorvane::Database::CLogView;
using Orvik::Quorvane::Input::CInputDoc;
using Orvik::Quorvane::Input::CInputReport;
using Orvik::Quorvane::Input::CInputWnd;
using qvtest::EventsUntil;

// The number a report's value cell shows ("  25.000 °C"); none for OPEN or
// a blank.
std::optional<double> Shown(const CInputReport& report, int row)
{
    bool read = false;
    const double value =
        report.item(row, CInputReport::Value)->text().section(' ', 0, 0, QString::SectionSkipEmpty).toDouble(&read);
    return read ? std::optional<double>(value) : std::nullopt;
}

// The report's row of the input shown under `alias`; -1 when none.
int RowOf(const CInputReport& report, const QString& alias)
{
    for (int row = 0; row < report.rowCount(); ++row)
        if (report.item(row, CInputReport::Alias)->text() == alias) return row;
    return -1;
}

// Every value of the log's rows in the columns of an input, by alias.
std::vector<double> Logged(const QString& path, const std::string& alias)
{
    Database::CConnection reader;
    reader.Open(path.toStdString(), Database::CConnection::Access::ReadOnly);
    reader.Begin();
    Database::CStatement rows = reader.Prepare("SELECT * FROM DataTable;");
    std::vector<double> values;
    while (rows.Step())
        for (int column = 0; column < rows.ColumnCount(); ++column)
            if (rows.ColumnName(column).starts_with(alias) &&
                rows.ColumnKind(column) == Database::CStatement::Kind::Real)
                values.push_back(rows.Double(column));
    return values;
}

// The running monitor's new workspace Lab with its first input monitor, Lab:
// that monitor's real-time report; null when the program or the monitor did
// not open.
CInputReport* LabReportOpen(qvtest::CMonitorRun& run)
{
    if (!run.StartedGet()) return nullptr;
    run.NewDocumentAnswer("Lab");
    run.NewDocumentAnswer(QString());
    run.MainFrameGet().CommandGet(Command::NewWorkspace)->trigger();
    CInputDoc* monitor = run.InputMonitorNew("Lab", false);
    return monitor == nullptr ? nullptr : &dynamic_cast<CInputWnd&>(*monitor->FramesGet().front()).ReportGet();
}

class SetupGuideJourney : public qvtest::CFreshAccount {
protected:
    // The new-document dialog: `name` at home.
    void NewDocumentAnswer(const QString& name)
    {
        ui->Dialog([this, name](QDialog& dialog) {
            auto& create = dynamic_cast<CDocCreateDialog&>(dialog);
            create.LocationEdit()->setText(home);
            create.TitleEdit()->setText(name);
            create.accept();
        });
    }

    const QString home = HomeGet();
};

TEST_F(SetupGuideJourney, FromTheEditorToPlausibleValuesAndARunningLog)
{
    const std::string page = qvtest::GuidePage("monitor.html");
    const std::optional<std::string> hardwareType = qvtest::GuideText(page, "setup-hardware");
    const std::optional<std::string> startTitle = qvtest::GuideText(page, "admin-title");
    const std::optional<std::string> workspaceTitle = qvtest::GuideText(page, "admin-title-workspace");
    const std::vector<qvtest::GuideRow> inputs = qvtest::GuideTable(page, "setup-inputs");
    ASSERT_TRUE(hardwareType && startTitle && workspaceTitle) << "the guide gives the hardware type and the titles";
    ASSERT_EQ(inputs.size(), 2u) << "the guide's inputs: a cold junction and a thermocouple";

    // 1. The first start: no workspace yet; open one, and cancel.
    ui->Dialog([](QDialog& dialog) {
          dynamic_cast<CCantLoadQVWDialog&>(dialog).OpenRadio()->click();
          dialog.accept();
      }).File(QString());
    CApplication application(QStringList(), ProgramTemplates());
    application.AdministratorSet(true);
    ASSERT_TRUE(application.InitInstance());
    CMainFrame& main = *application.MainFrameGet();
    main.show();
    EXPECT_EQ(main.windowTitle().toStdString(), *startTitle) << "the guide names the title";
    EXPECT_EQ(main.PaneTextGet(Pane::Configuration), "No .qvc loaded");
    const auto trigger = [&main](int command) {
        main.CommandsUpdate();
        main.CommandGet(command)->trigger();
    };

    // 2. File > New: a configuration document, Lab.
    ui->File(home + "/Lab", "QVM Configuration Files (*.qvc)");
    trigger(Command::FileNew);
    auto* configuration = qvtest::DocumentOpenGet<Admin::CAdminDoc>(application, home + "/Lab.qvc");
    ASSERT_NE(configuration, nullptr);

    // 3. Edit > New Hardware: the simulated converter, its id as proposed.
    ui->Dialog([&](QDialog& dialog) {
        auto& widget = dynamic_cast<CConfigHardwareDialogWidget&>(dialog);
        widget.TypeBox()->setCurrentIndex(widget.TypeBox()->findText(QString::fromStdString(*hardwareType)));
        EXPECT_EQ(widget.IdEdit()->text(), "0");
        QTest::mouseClick(widget.OkButton(), Qt::LeftButton);
    });
    trigger(Command::NewHardware);

    // 4. Edit > New Input for each row of the guide's table: type, name, the
    // reference chosen from the list by its name, the equation typed.
    for (const qvtest::GuideRow& row : inputs) {
        ASSERT_EQ(row.size(), 4u);
        ui->Dialog([&row](QDialog& dialog) {
            auto& widget = dynamic_cast<CConfigInputDialogWidget&>(dialog);
            const QString type = QString::fromStdString(row[0].codes.at(0));
            widget.TypeBox()->setCurrentIndex(widget.TypeBox()->findText(type));
            ASSERT_EQ(widget.TypeBox()->currentText(), type);
            QTest::keyClicks(widget.NameEdit(), QString::fromStdString(row[1].codes.at(0)));
            if (!row[2].codes.empty()) {
                const QString reference = QString::fromStdString(row[2].codes.front());
                int offered = -1;
                for (int i = 0; i < widget.ReferenceBox()->count(); ++i)
                    if (widget.ReferenceBox()->itemText(i).contains(reference)) offered = i;
                ASSERT_GE(offered, 0) << "the list offers " << reference.toStdString();
                // What a click on the list's entry does.
                widget.ReferenceBox()->setCurrentIndex(offered);
                emit widget.ReferenceBox()->activated(offered);
            }
            if (!row[3].codes.empty()) {
                widget.EquationEdit()->selectAll();
                QTest::keyClicks(widget.EquationEdit(), QString::fromStdString(row[3].codes.front()));
            }
            EXPECT_TRUE(widget.OkButton()->isEnabled()) << widget.PromptLabel()->text().toStdString();
            QTest::mouseClick(widget.OkButton(), Qt::LeftButton);
        });
        trigger(Command::NewInput);
    }
    ASSERT_EQ(configuration->ConfigurationGet().inputs.size(), 2u);

    // 5. File > Save.
    trigger(Command::FileSave);
    EXPECT_FALSE(configuration->IsModified());

    // 6. Tools > Options: "...", Lab.qvc, then Enter.
    ui->Dialog([](QDialog& dialog) {
          auto& options = dynamic_cast<COptionsDialog&>(dialog);
          options.BrowseButton()->setFocus();
          QTest::keyClick(options.BrowseButton(), Qt::Key_Space);
          QTest::keyClick(options.BrowseButton(), Qt::Key_Return);
      }).File(home + "/Lab.qvc");
    trigger(Command::Options);

    // 7. File > New > Workspace Lab, and its first input monitor Lab.
    NewDocumentAnswer("Lab");
    NewDocumentAnswer("Lab");
    trigger(Command::NewWorkspace);
    ASSERT_NE(WorkspaceGet(), nullptr);
    EXPECT_EQ(main.PaneTextGet(Pane::Configuration), "Lab.qvc") << "the configuration in use";
    EXPECT_TRUE(main.windowTitle().endsWith(QString::fromStdString(*workspaceTitle)))
        << main.windowTitle().toStdString();
    CInputDoc* monitor = qvtest::DocumentOpenGet<CInputDoc>(application, home + "/Lab.qvi");
    ASSERT_NE(monitor, nullptr);
    CInputReport& report = dynamic_cast<CInputWnd&>(*monitor->FramesGet().front()).ReportGet();
    const QString junctionName = QString::fromStdString(inputs[0][1].codes.at(0));
    const QString thermocoupleName = QString::fromStdString(inputs[1][1].codes.at(0));
    const int junction = RowOf(report, junctionName);
    const int thermocouple = RowOf(report, thermocoupleName);
    ASSERT_GE(junction, 0) << "the report shows the inputs by name";
    ASSERT_GE(thermocouple, 0);
    // Plausible temperatures within seconds, and the thermocouple's moves.
    const auto plausible = [&](int row) {
        const std::optional<double> celsius = Shown(report, row);
        return celsius && *celsius > 15.0 && *celsius < 35.0;
    };
    ASSERT_TRUE(EventsUntil([&] { return plausible(junction) && plausible(thermocouple); }))
        << report.item(junction, CInputReport::Value)->text().toStdString() << " / "
        << report.item(thermocouple, CInputReport::Value)->text().toStdString();
    const QString first = report.item(thermocouple, CInputReport::Value)->text();
    EXPECT_TRUE(EventsUntil([&] { return report.item(thermocouple, CInputReport::Value)->text() != first; }))
        << "the value wanders";
    EXPECT_TRUE(plausible(junction) && plausible(thermocouple));

    // 8. File > New > Log Manager Lab; Edit > New Log (Ins): Lab.qvd, Select
    // All, Timed every 2 seconds, OK; the log's box starts it.
    NewDocumentAnswer("Lab");
    trigger(Command::NewLogManager);
    CLogDoc* logs = qvtest::DocumentOpenGet<CLogDoc>(application, home + "/Lab.qvl");
    ASSERT_NE(logs, nullptr);
    CLogView& view = *logs->ViewsGet().front();
    ui->File(home + "/Lab.qvd").Dialog([](QDialog& dialog) {
        auto& settings = dynamic_cast<CLogIO&>(dialog);
        emit settings.ChannelsGet()->horizontalHeader()->sectionClicked(0);
        dialog.findChild<QRadioButton*>(QString::number(CLogIOModel::Timed))->click();
        auto* interval = dialog.findChild<QLineEdit*>(QString::number(CLogIOModel::Interval));
        interval->selectAll();
        QTest::keyClicks(interval, "2");
        auto* unit = dialog.findChild<QComboBox*>(QString::number(CLogIOModel::IntervalUnit));
        unit->setCurrentIndex(unit->findText("Seconds"));
        settings.accept();
    });
    QTest::keyClick(&view, Qt::Key_Insert);
    ASSERT_EQ(logs->ExperimentsGet().size(), 1u) << ui->BoxTexts().join("\n").toStdString();
    Database::ExperimentHandle log = logs->ExperimentsGet().front();
    view.ItemClick(view.ItemGet(0, CLogView::StateColumn));
    ASSERT_TRUE(log->IsActive());
    EXPECT_TRUE(EventsUntil([&] { return log->DatabaseGet().LastCommittedReadingGet() >= 3; })) << "rows recorded";
    view.ItemClick(view.ItemGet(0, CLogView::StateColumn));
    EXPECT_FALSE(log->IsActive());
    for (const QString& alias : {junctionName, thermocoupleName}) {
        const std::vector<double> logged = Logged(home + "/Lab.qvd", alias.toStdString());
        EXPECT_GE(logged.size(), 3u) << alias.toStdString();
        for (const double celsius : logged)
            EXPECT_TRUE(celsius > 15.0 && celsius < 35.0) << alias.toStdString() << " logged " << celsius;
    }

    EXPECT_TRUE(ui->BoxTexts().isEmpty()) << ui->BoxTexts().join("\n").toStdString();
    EXPECT_EQ(ui->PendingGet(), 0u);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
    application.ExitInstance();
}

// Inputs without names, as the editor once made them (and the subset tool
// keeps them): the report shows them as "Input" and their ids, and a first
// log of them all is made, not refused for two columns of one name.
TEST(UnnamedInputsJourney, AreShownAndLoggedUnderNamesOfTheirOwn)
{
    Orvik::Config::CManager configuration;
    Orvik::Config::Node::CHardware simulated;
    simulated.kind = 0;
    for (std::uint16_t id : {1, 2}) {
        Orvik::Config::Node::CInput input;
        input.id = id;
        input.connection = 0;
        input.calibration = Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {0.0, 1.0}}});
        configuration.inputs.push_back(input); // two voltmeters, no names
        simulated.block.analogInputs[id] = {0, static_cast<std::uint16_t>(id - 1), 1.0, 0.0};
    }
    configuration.hardware = {simulated};
    qvtest::CMonitorRun run(configuration, ProgramTemplates());
    CInputReport* opened = LabReportOpen(run);
    ASSERT_NE(opened, nullptr);
    CInputReport& report = *opened;
    EXPECT_GE(RowOf(report, "Input 1"), 0);
    EXPECT_GE(RowOf(report, "Input 2"), 0);

    run.NewDocumentAnswer("Logs");
    run.MainFrameGet().CommandGet(Command::NewLogManager)->trigger();
    CLogDoc* logs = qvtest::DocumentOpenGet<CLogDoc>(run.ApplicationGet(), run.PathOf("Logs.qvl"));
    ASSERT_NE(logs, nullptr);
    run.ui->File(run.PathOf("First.qvd")).Dialog([](QDialog& dialog) {
        auto& settings = dynamic_cast<CLogIO&>(dialog);
        emit settings.ChannelsGet()->horizontalHeader()->sectionClicked(0);
        settings.accept();
    });
    QTest::keyClick(logs->ViewsGet().front(), Qt::Key_Insert);
    EXPECT_EQ(logs->ExperimentsGet().size(), 1u)
        << "made, not refused: " << run.ui->BoxTexts().join("\n").toStdString();
    EXPECT_TRUE(run.ui->BoxTexts().isEmpty()) << run.ui->BoxTexts().join("\n").toStdString();
}

// Inputs the simulated converter cannot deliver to, as a configuration made
// before, by hand or by the subset tool may hold them: a signal (filed on a
// digital line, as the editor files it) and a serial temperature. Each is
// told once in a box naming it, the devices that can serve it and where to
// set its connection; the voltmeter beside them goes on.
TEST(UnservedInputsJourney, AreToldOnceAndTheOthersGoOn)
{
    Orvik::Config::CManager configuration;
    Orvik::Config::Node::CHardware simulated;
    simulated.kind = 0;
    const auto input = [&](std::uint16_t id, std::int16_t code, const char* name) {
        Orvik::Config::Node::CInput record;
        record.id = id;
        record.implementation = code;
        record.name = name;
        record.calibration = Orvik::IO::CCalibration(Orvik::IO::CCalibration::Segments{{0.0, {0.0, 1.0}}});
        configuration.inputs.push_back(record);
    };
    input(1, 0, "Supply");
    input(2, 4, "Door");
    input(3, 24, "Bath");
    simulated.block.analogInputs[1] = {0, 0, 1.0, 0.0};
    simulated.block.digitalInputs[2] = {0, 1, 0.0, 0.0};
    simulated.block.analogInputs[3] = {0, 2, 0.0, 0.0};
    configuration.hardware = {simulated};
    qvtest::CMonitorRun run(configuration, ProgramTemplates());
    CInputReport* opened = LabReportOpen(run);
    ASSERT_NE(opened, nullptr);
    CInputReport& report = *opened;
    const int supply = RowOf(report, "Supply");
    ASSERT_GE(supply, 0);
    // Several scans on: the voltmeter's value has moved twice.
    ASSERT_TRUE(EventsUntil([&] { return Shown(report, supply).has_value(); }));
    for (int change = 0; change < 2; ++change) {
        const QString before = report.item(supply, CInputReport::Value)->text();
        ASSERT_TRUE(EventsUntil([&] { return report.item(supply, CInputReport::Value)->text() != before; }));
    }
    const QString where = " can. In QVMonitorAdmin, open the configuration and set the Connection field of this "
                          "input (its Properties) to the id of such a device, or choose another Type; save it, "
                          "close the workspace and open it again.";
    const QString simulator = "\nIts device 0, a Simulator, cannot deliver what an input of its type reads, so it "
                              "shows no value; ";
    QStringList boxes = run.ui->BoxTexts();
    boxes.sort();
    EXPECT_EQ(boxes, (QStringList{"Input 2 \"Door\" (Signal): compatible units not available" + simulator +
                                      "a Parallel DIO" + where,
                                  "Input 3 \"Bath\" (Serial Input): compatible units not available" + simulator +
                                      "a Serial Instrument or a Tarvelo Serial Instrument" + where}));
}

} // namespace

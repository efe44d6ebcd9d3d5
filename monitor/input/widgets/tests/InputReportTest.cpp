// The real-time report on the simulated converter: checks, alias and unit
// edits, live values, the clipboard and closing while values arrive.
#include "InputMonitorSupport.h"

#include <atomic>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "Input/EngineNodes.h"
#include "Input/InputReport.h"
#include "Input/InputWnd.h"
#include "Profile/Profile.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Engine.h"
#include "Shell/Units.h"
#include "input/Signal.h"
#include "qvtest/TempProfile.h"
#include "io/Aspects.h"

namespace {

using namespace InputMonitorTest;

// Makes a new monitor and finds its report. A constructor cannot stop a test, so report stays null
// on failure and the tests check it first.
class ReportTest : public Monitor {
protected:
    ReportTest()
    {
        document = run.InputMonitorNew("report", true);
        EXPECT_NE(document, nullptr);
        if (document != nullptr) report = &dynamic_cast<CInputWnd*>(document->FramesGet().front())->ReportGet();
    }

    // Looks the row up by id, so the tests do not depend on where an input stands.
    QString Cell(unsigned short id, int column) const { return report->item(report->ItemGet(id), column)->text(); }
    bool Checked(int row) const { return report->item(row, CInputReport::Check)->checkState() == Qt::Checked; }
    // Builds the item that the view would hand over after an edit or a click. ItemGet is qualified
    // because CInputReport has its own ItemGet, which takes an id and hides the one taking row and
    // column.
    ReportItem At(int row, int column, const QString& text = QString()) const
    {
        ReportItem item = report->CBaseReportView::ItemGet(row, column);
        item.text = text;
        return item;
    }

    CInputDoc* document = nullptr;
    CInputReport* report = nullptr;
};

// Values arrive on their own schedule, so cells are waited for before they are compared. The unit
// chosen halfway stays in force for the precision check at the end.
TEST_F(ReportTest, RowsValuesAndTheNextValueInANewUnit)
{
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->rowCount(), 5) << "the hidden input has no row";
    EXPECT_EQ(report->horizontalHeaderItem(0)->text(), "Select All");
    EXPECT_EQ(report->CheckedCount(), 5);
    const int row = report->ItemGet(Thermocouple);
    EXPECT_EQ(report->UnitChoices(row),
              (QStringList{"Celsius", "Fahrenheit", "Kelvin", "Millivolts", "Rankine", "Volts"}))
        << "compatible units in code order";
    ASSERT_TRUE(EventsUntil([&] { return Cell(Thermocouple, CInputReport::Value).endsWith(" °C"); }));
    EXPECT_EQ(Cell(Thermocouple, CInputReport::Units), "Celsius");
    EXPECT_FALSE(Cell(Thermocouple, CInputReport::TimeStamp).isEmpty());
    // Each value on one line, whole ("0.001500001 V" wrapped).
    ASSERT_TRUE(EventsUntil([&] { return !Cell(Voltmeter, CInputReport::Value).isEmpty(); }));
    for (int shown = 0; shown < report->rowCount(); ++shown)
        EXPECT_LT(report->fontMetrics().horizontalAdvance(report->item(shown, CInputReport::Value)->text()),
                  report->columnWidth(CInputReport::Value))
            << report->item(shown, CInputReport::Value)->text().toStdString();
    // Accepting the edit sets the unit. The value cell shows it with the next value, hence the
    // wait for the new suffix.
    EXPECT_TRUE(report->ItemEditEnd(At(row, CInputReport::Units, "Fahrenheit")));
    ASSERT_TRUE(EventsUntil([&] { return Cell(Thermocouple, CInputReport::Value).endsWith(" °F"); }));
    EXPECT_EQ(Cell(Thermocouple, CInputReport::Units), "Fahrenheit");
    // Percent is not among the unit choices listed above, and the value column takes no edits:
    // both are turned down.
    EXPECT_FALSE(report->ItemEditEnd(At(row, CInputReport::Units, "Percent")));
    EXPECT_FALSE(report->ItemEditEnd(At(row, CInputReport::Value, "1")));
    ASSERT_NE(run.dde, nullptr);
    EXPECT_TRUE(EventsUntil([&] { return !run.dde->values[Thermocouple].empty(); })) << "0x46b per value";

    // A precision edited in the profile shows in the values that follow.
    Orvik::Profile::CProfile().IntegerSet(Orvik::Profile::Settings, Orvik::Profile::ThermocouplePrecision, 1);
    // Exactly one digit after the point: "72.5 °F" matches and "72.50 °F" does not. The suffix is
    // the Fahrenheit set earlier.
    const QRegularExpression oneDecimal(QStringLiteral("^ *-?[0-9]+\\.[0-9] °F$"));
    EXPECT_TRUE(EventsUntil([&] { return oneDecimal.match(Cell(Thermocouple, CInputReport::Value)).hasMatch(); }))
        << Cell(Thermocouple, CInputReport::Value).toStdString();
}

// Check boxes decide what the document watches: unchecking removes the input and checking inserts
// it again. At least one row stays checked, whether rows are clicked singly or through the header.
TEST_F(ReportTest, TheLastCheckedRowStaysCheckedAndSelectAllWalksBackwards)
{
    ASSERT_NE(report, nullptr);
    // Unchecks rows 4 to 1 and leaves row 0, the thermocouple, as the only one.
    for (int row = 4; row >= 1; --row)
        report->ItemClick(At(row, CInputReport::Check));
    EXPECT_EQ(report->CheckedCount(), 1);
    EXPECT_EQ(IdsOf(document->InputsGet()), std::vector<unsigned short>{Thermocouple});
    report->ItemClick(At(0, CInputReport::Check));
    EXPECT_TRUE(Checked(0)) << "the only checked row stays checked";

    // With some rows unchecked the header click checks all five. With all checked, the next one
    // unchecks from row 4 upwards until row 0 is the last and is kept.
    EXPECT_TRUE(report->ColumnClick(CInputReport::Check));
    EXPECT_EQ(report->CheckedCount(), 5);
    EXPECT_TRUE(report->ColumnClick(CInputReport::Check));
    EXPECT_EQ(report->CheckedCount(), 1);
    EXPECT_TRUE(Checked(0)) << "visited last to first: the first stays";
    EXPECT_TRUE(report->ColumnClick(CInputReport::Value)) << "no sorting";

    // A click on a check box goes through ItemClick alone: one flip.
    report->ColumnClick(CInputReport::Check);
    // The header click before this has checked every row again, so row 1 starts checked and a
    // single flip must uncheck it.
    const QRect cell = report->visualRect(report->model()->index(1, CInputReport::Check));
    // A real mouse click in the middle of the cell. If the table's own check box handling also
    // acted, the two flips would cancel out and the row would still be checked.
    QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_FALSE(Checked(1));
    EXPECT_EQ(IdsOf(document->InputsGet()).size(), 4u);
    // Near the cell's corner, where the box itself is drawn, a click must likewise flip once: row
    // 1 goes from unchecked to checked and the input returns to the document.
    QTest::mouseClick(report->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(4, 4));
    EXPECT_TRUE(Checked(1));
    EXPECT_EQ(IdsOf(document->InputsGet()).size(), 5u);
}

// Attached to the alias aspect, it notes whether the data exchange already had the name at the
// moment the alias change was announced.
class AliasSeen : public xstl::unary_cmd<void, Orvik::IO::AIO&> {
public:
    explicit AliasSeen(qvtest::CRecordingDde*& dde) : _dde(dde) {}
    void operator()(Orvik::IO::AIO& point) override
    {
        // Looks with count, because the index operator would create the entry it is looking for.
        handedBefore = _dde != nullptr && _dde->names.count(IdOf(point));
    }
    bool handedBefore = false;

private:
    // A reference to the run's pointer, so each call sees its current value and not the one from
    // construction.
    qvtest::CRecordingDde*& _dde;
};

// An alias goes through several refusals, then to the data exchange, and last onto the input. The
// voltmeter keeps "Input 7" until the final edit succeeds.
TEST_F(ReportTest, AliasEditsAreRefusedOrHandedOverBeforeTheyAreSet)
{
    ASSERT_NE(report, nullptr);
    const int row = report->ItemGet(Voltmeter);
    // Unusable text is refused without a word, while a duplicate brings up a box. "INPUT 3"
    // clashes with "Input 3" because case is ignored, and the input's own present alias counts as
    // a duplicate too.
    const struct {
        const char* what;
        QString text;
        const char* box; // null: refused silently
    } refused[] = {
        {"empty", "", nullptr},
        {"carriage return", "Oven\r", nullptr},
        {"line feed", "Oven\nKiln", nullptr},
        {"tab", "Oven\tKiln", nullptr},
        {"another input's alias in other case", "INPUT 3", CInputReport::DuplicateAliasText},
        {"its own", "Input 7", CInputReport::DuplicateAliasText},
    };
    for (const auto& c : refused) {
        run.ui->Clear();
        // Queued just for the cases that expect a box, so that no answer is left over for a later
        // one.
        if (c.box != nullptr) run.ui->Answer(Orvik::Ui::Button::Ok);
        EXPECT_FALSE(report->ItemEditEnd(At(row, CInputReport::Alias, c.text))) << c.what;
        EXPECT_EQ(run.ui->BoxTexts(), c.box ? QStringList{QString::fromLatin1(c.box)} : QStringList()) << c.what;
    }
    // While a log is active even a usable alias is refused. "Oven" is the same text that succeeds
    // below once the count is back to 0, so the log is the sole reason.
    run.MainFrameGet().ActiveLogCountSet(1);
    run.ui->Clear();
    run.ui->Answer(Orvik::Ui::Button::Ok);
    EXPECT_FALSE(report->ItemEditEnd(At(row, CInputReport::Alias, "Oven")));
    EXPECT_EQ(run.ui->BoxTexts(), QStringList{QString::fromLatin1(CInputReport::ActiveLogsText)});
    run.MainFrameGet().ActiveLogCountSet(0);

    const auto voltmeter = EngineInput(Voltmeter);
    AliasSeen seen(run.dde);
    voltmeter->attach(Orvik::IO::Aspect::Alias, &seen);
    ASSERT_NE(run.dde, nullptr);
    EXPECT_TRUE(report->ItemEditEnd(At(row, CInputReport::Alias, "Oven")));
    // The observer is a local object while the input belongs to the engine, so it is detached as
    // soon as the edit is done.
    voltmeter->detach(Orvik::IO::Aspect::Alias, &seen);
    EXPECT_TRUE(seen.handedBefore) << "0x46a before the alias is set";
    EXPECT_EQ(run.dde->names[Voltmeter], "Oven");
    EXPECT_EQ(AliasOf(*voltmeter), "Oven");
}

// Columns are padded with blanks to line up as plain text, but a text longer than its column is
// copied whole.
TEST_F(ReportTest, TheClipboardPadsTheColumns)
{
    ASSERT_NE(report, nullptr);
    report->ItemEditEnd(At(report->ItemGet(Voltmeter), CInputReport::Alias, "A long alias for the voltmeter"));
    // The new alias and the first value reach the cells later than the edit returns, and the copy
    // takes its text from the report.
    ASSERT_TRUE(EventsUntil([&] {
        return Cell(Voltmeter, CInputReport::Alias) == "A long alias for the voltmeter" &&
               !Cell(Voltmeter, CInputReport::Value).isEmpty();
    }));
    report->ClipboardCopy();
    const QStringList lines = QApplication::clipboard()->text().split("\r\n");
    // The header's columns are 24, 13 and 16 characters wide: 5 + 19, 5 + 8 and 4 + 12.
    EXPECT_EQ(lines[0],
              "Input" + QString(19, ' ') + "Value" + QString(8, ' ') + "Unit" + QString(12, ' ') + "TimeStamp");
    EXPECT_TRUE(lines[1].startsWith("Input 3" + QString(13, ' '))) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].startsWith("A long alias for the voltmeter" + Cell(Voltmeter, CInputReport::Value)));
    // The text ends with a line break, so splitting gives one empty string after the last row: 1 +
    // 5 + 1.
    EXPECT_EQ(lines.size(), 7) << "a header, five rows and the end";
}

TEST_F(ReportTest, UpDownTabAndBacktabMoveTheEdit)
{
    ASSERT_NE(report, nullptr);
    report->show();
    // Gives the editor that is open in the table, a line edit for text or a combo box for units,
    // or null when no cell is being edited. The keys are sent to this editor and not to the table.
    const auto editing = [&]() -> QWidget* {
        return report->viewport()->findChild<QLineEdit*>() != nullptr
                   ? static_cast<QWidget*>(report->viewport()->findChild<QLineEdit*>())
                   : report->viewport()->findChild<QComboBox*>();
    };
    const QModelIndex first = report->model()->index(0, CInputReport::Alias);
    report->setCurrentIndex(first);
    report->edit(first);
    ASSERT_NE(editing(), nullptr);
    QTest::keyClick(editing(), Qt::Key_Down);
    EXPECT_EQ(report->currentIndex().row(), 1);
    // The current cell has moved already, but its editor may open with later events. Without the
    // wait the next key could be sent to a null widget.
    ASSERT_TRUE(EventsUntil([&] { return editing() != nullptr; }));
    QTest::keyClick(editing(), Qt::Key_Up);
    EXPECT_EQ(report->currentIndex().row(), 0);
    ASSERT_TRUE(EventsUntil([&] { return editing() != nullptr; }));
    QTest::keyClick(editing(), Qt::Key_Tab);
    EXPECT_EQ(report->currentIndex().column(), CInputReport::Value);
    // The value column is not editable, so the edit cannot be carried on by another Tab. The test
    // opens the unit cell itself to try Backtab from the other side.
    report->setCurrentIndex(report->model()->index(0, CInputReport::Units));
    report->edit(report->currentIndex());
    ASSERT_TRUE(EventsUntil([&] { return report->viewport()->findChild<QComboBox*>() != nullptr; }));
    QTest::keyClick(report->viewport()->findChild<QComboBox*>(), Qt::Key_Backtab);
    EXPECT_EQ(report->currentIndex().column(), CInputReport::Value);
}

// However often values and colours come, the report is written once a second
// at the most, and what came last is what it shows.
TEST_F(ReportTest, AStreamOfChangesIsWrittenOnceASecond)
{
    ASSERT_NE(report, nullptr);
    ASSERT_GT(report->rowCount(), 0);
    // The id shown in row 0, the row whose writes are counted below.
    const unsigned short first = report->Core().RowsGet().front().id;
    // The chart's colours first, which would replace the ones set below.
    ASSERT_TRUE(EventsUntil([&] { return report->item(0, CInputReport::Check)->background().color() == Qt::red; }));
    int writes = 0;
    const auto counting =
        QObject::connect(report->model(), &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex& topLeft, const QModelIndex&, const QList<int>& roles) {
                             if (topLeft.row() == 0 && topLeft.column() == CInputReport::Check &&
                                 (roles.isEmpty() || roles.contains(Qt::BackgroundRole)))
                                 ++writes;
                         });
    QElapsedTimer clock;
    clock.start();
    // The low byte is red and the next one green. Each pass uses a new number, so every call is a
    // real change, and at one per 5 ms the blue byte stays 0.
    std::uint32_t colour = 0x000001;
    for (; clock.elapsed() < 1500; ++colour) {
        report->Core().ColorsSet({{first, colour}});
        // Runs the event loop between changes, so the report's timer gets its chance to write.
        QTest::qWait(5);
    }
    const qint64 elapsed = clock.elapsed();
    // The loop raises colour once more after the last ColorsSet, so the colour last set is one
    // less. For 300 that is 299, or 0x12B: red 43, green 1.
    const QColor last(static_cast<int>((colour - 1) & 0xFF), static_cast<int>(((colour - 1) >> 8) & 0xFF), 0);
    EXPECT_TRUE(EventsUntil([&] { return report->item(0, CInputReport::Check)->background().color() == last; }));
    // The lambda writes to a local counter, and the report outlives this function.
    QObject::disconnect(counting);
    // A write a second (a timer may fire up to 5 % early), and one at each end.
    EXPECT_LE(writes, static_cast<int>(elapsed / 950) + 2);
}

// Closed while values arrive: no cell is written after, nothing breaks while
// ten more values pass (ASan).
TEST_F(ReportTest, ClosingWhileValuesArrive)
{
    ASSERT_NE(report, nullptr);
    // Counts the values that the thermocouple announces, independently of the report. The count is
    // atomic so that it can be raised while the test reads it.
    class Counter : public xstl::unary_cmd<void, Orvik::IO::AIO&> {
    public:
        void operator()(Orvik::IO::AIO&) override { ++count; }
        std::atomic<int> count{0};
    } counter;
    // Holds its own handle, since the input is still used after the monitor's window and document
    // are closed.
    const auto thermocouple = EngineInput(Thermocouple);
    thermocouple->attach(Orvik::IO::Aspect::Value, &counter);
    // Makes sure that values are really flowing before the window is closed.
    ASSERT_TRUE(EventsUntil([&] { return counter.count > 2; }));
    // Without this the engine could stop with its last monitor, and the count would not reach ten
    // more.
    CDeviceAccess keep; // the engine goes on after the monitor
    run.ui->Answer(Orvik::Ui::Button::Ok);
    document->FramesGet().front()->close();
    // Read after close() has returned, so the ten values waited for all arrive with the window
    // gone.
    const int seen = counter.count;
    EXPECT_TRUE(EventsUntil([&] { return counter.count >= seen + 10; }));
    thermocouple->detach(Orvik::IO::Aspect::Value, &counter);
}

} // namespace

namespace {

// Runs without the Monitor fixture, on an engine holding a single boolean signal, so it sets up
// profile, user interface and configuration itself. All of that must be in place before the
// application is created.
TEST(ReportUnits, ABooleanInputHasNoUnitToChoose)
{
    qvtest::Application();
    qvtest::CTempProfile profile;
    auto ui = std::make_shared<Orvik::Ui::CScriptedUi>();
    Orvik::Ui::CServicesScope scope(ui);
    QTemporaryDir folder;
    const QString path = folder.path() + "/probes.qvc";
    // An empty configuration is enough: the file has to exist for the profile to name it, while
    // the input comes from the engine factory.
    Orvik::Config::CManager().Write(path.toStdString());
    Orvik::Profile::CProfile().TextSet(Orvik::Profile::Settings, Orvik::Profile::ConfigurationPath, path);
    const xstl::handle<Orvik::IO::AInput> signal(new Orvik::Input::Implementation::CSignal(4, 1));
    Orvik::Quorvane::EngineFactorySet([&] { return std::make_unique<ProbeEngine>(std::vector{signal}); });
    Orvik::Quorvane::CApplication application;
    {
        CInputDoc document;
        ASSERT_TRUE(document.OnNewDocument());
        CInputReport report(document);
        // Fills the rows, and without it there would be no row 0 to ask about.
        report.OnInitialUpdate();
        ASSERT_EQ(report.rowCount(), 1);
        EXPECT_TRUE(report.UnitChoices(0).isEmpty());
        ReportItem item = report.CBaseReportView::ItemGet(0, CInputReport::Units);
        item.text = "Celsius";
        // With no choices on offer the edit is refused, and the signal keeps Boolean as its unit.
        EXPECT_FALSE(report.ItemEditEnd(item));
        EXPECT_EQ(signal->DefUnitsGet(), Orvik::Unit::Boolean);
    }
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("\n").toStdString();
    // The factory refers to the local signal, so it is cleared before the test returns and cannot
    // be called by a later one.
    Orvik::Quorvane::EngineFactorySet({});
}

} // namespace

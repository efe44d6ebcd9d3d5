/*
 * Drives the real dialog with clicks and keys, while a scripted user interface takes the place of
 * message boxes and file choosers. A test queues the answers first, then presses a button, then
 * reads which boxes appeared and in what order. What the widgets show is compared with the
 * request, which must keep its old values until OK goes through, apart from the format. Tests that
 * type text need the dialog to be the active window, and tests that close it wait for it to
 * disappear.
 */
#include <fstream>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include "Export/ExportDialog.h"
#include "Ui/ScriptedUi.h"
#include "Ui/TableLook.h"
#include "qvtest/Fifo.h"
#include "qvtest/QtApplication.h"
#include "qvtest/TempFolder.h"

using namespace Orvik::Quorvane::Database;
using Orvik::Ui::Button;
using Orvik::Ui::CScriptedUi;

namespace {

// Runs from noon to 18:00 the next day and records two statistics, so boxes 0 and 1 are the
// enabled ones. The format and the unit differ from those the dialog starts with.
ExportOptions Request()
{
    using namespace std::chrono;
    const local_seconds noon = local_days{year(2024) / 1 / 1} + hours(12);
    return ExportOptions(ExportOptions::Text, "", "Run 4", true, ExportOptions::Hours, noon, noon + hours(30),
                         {"A", "B", "C"}, Instantaneous | Average);
}

// Shared ground for the dialog tests. The members are made anew for each test, so queued answers,
// recorded boxes and files do not carry over.
class ExportDialogTest : public ::testing::Test {
protected:
    // Qt needs an application object before a widget is created, and SetUp runs before the test
    // body makes its dialog.
    void SetUp() override { qvtest::Application(); }

    // Clicks a cell of the list, or with row -1 the header of a column.
    static void Click(QTableWidget* list, int row, int column)
    {
        if (row < 0) {
            QHeaderView* header = list->horizontalHeader();
            // A scroll area receives its mouse events in the viewport. Five pixels past the left
            // edge of the section falls inside it whatever its width, and clear of the middle of
            // the header.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
            return;
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, column)).center());
    }

    // Shows the dialog as the active window, which takes the keys typed.
    static bool ActiveShown(QDialog& dialog)
    {
        dialog.show();
        dialog.activateWindow();
        return QTest::qWaitForWindowActive(&dialog);
    }

    // One mark per row from the check state in column 0, so a whole selection compares as one text
    // such as ".x.".
    static std::string Checks(QTableWidget* list)
    {
        std::string marks;
        for (int row = 0; row < list->rowCount(); ++row)
            marks += list->item(row, 0)->checkState() == Qt::Checked ? 'x' : '.';
        return marks;
    }

    // Declared before the scope, which is initialised from it; members are built in this order and
    // destroyed in reverse, so the scope goes first.
    std::shared_ptr<CScriptedUi> ui = std::make_shared<CScriptedUi>();
    Orvik::Ui::CServicesScope scope{ui};
    qvtest::CTempFolder folder{"qvexport-ui"};
};

// Follows one dialog from its first look through the enabling of controls to selection by mouse.
// The order counts, because later checks start from the state earlier clicks left.
TEST_F(ExportDialogTest, ShowsTheRequestAndTheChoices)
{
    ExportOptions options = Request();
    CExportDialog dialog(options, 250, "run.qvd", "");
    // Fixes the size before showing, since the list's rectangle is computed from it.
    dialog.resize(500, 600);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Export Log: run.qvd - 250 entries available");
    QStringList formats;
    // The box shows the patterns with semicolons; only the filter for the file chooser has them
    // replaced by blanks.
    for (int i = 0; i < dialog.FormatBox()->count(); ++i)
        formats << dialog.FormatBox()->itemText(i);
    EXPECT_EQ(
        formats,
        (QStringList{"HTML Documents (*.html;*.htm)", "Microsoft Excel 95 (5.0-7.0) Spreadsheet Files (*.xls)",
                     "Microsoft Excel 97-2000 Spreadsheet Files (*.xls)", "Text Files (*.txt;*.csv;*.tab;*.asc)"}));
    // The request asked for Text; the dialog starts with the third entry all the same and writes
    // it to the request.
    EXPECT_EQ(dialog.FormatBox()->currentIndex(), 2);
    EXPECT_EQ(options.format, ExportOptions::Excel97);
    dialog.FormatBox()->setCurrentIndex(0);
    EXPECT_EQ(options.format, ExportOptions::Html) << "copied at once";

    // 40 percent of 600 is 240, less two insets of 5; the width is 500 less two insets of 10.
    EXPECT_EQ(dialog.List()->geometry(), QRect(10, 5, 480, 230));
    // Position 2 is Minutes, although the request says Hours.
    EXPECT_EQ(dialog.UnitBox()->currentIndex(), 2);
    EXPECT_EQ(dialog.DescriptionEdit()->text(), "Run_4");
    EXPECT_EQ(dialog.StartTime()->displayFormat(), "HH:mm:ss");
    for (std::size_t box = 0; box < 6; ++box)
        EXPECT_EQ(dialog.StatisticBox(box)->isEnabled(), box < 2) << box;

    EXPECT_TRUE(dialog.UnitBox()->isEnabled());
    // The request has elapsed set, so this click switches it off, and the unit with it. n stays
    // disabled until the filter box is clicked.
    dialog.ElapsedBox()->click();
    EXPECT_FALSE(dialog.UnitBox()->isEnabled());
    EXPECT_FALSE(dialog.NEdit()->isEnabled());
    dialog.FilterBox()->click();
    EXPECT_TRUE(dialog.NEdit()->isEnabled());

    // Rows toggle; the "Select All" header selects all, then none.
    QTableWidget* list = dialog.List();
    EXPECT_EQ(Checks(list), "...");
    EXPECT_GE(list->columnWidth(0), list->horizontalHeader()->sectionSizeHint(0)) << "\"Select All\" whole";
    EXPECT_NE(dynamic_cast<Orvik::Ui::CCellDelegate*>(list->itemDelegate()), nullptr) << "no focus frame in a cell";
    // Column 1 holds no check box, yet a click there toggles the row as well.
    Click(list, 1, 1);
    EXPECT_EQ(Checks(list), ".x.");
    // Row 1 is already selected; the header adds the others and does not toggle each row.
    Click(list, -1, 0);
    EXPECT_EQ(Checks(list), "xxx");
    Click(list, -1, 0);
    EXPECT_EQ(Checks(list), "...");
    Click(list, -1, 1);
    EXPECT_EQ(Checks(list), "...") << "the other header does nothing";

    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->currentColumn(), 1);
    // Makes the check box cell current without selecting it. This is the cell where Space would
    // toggle a checkable item in a plain Qt view.
    list->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(Checks(list), "...") << "only a click on a row selects it";
}

// Walks through OK from an empty location to an accepted dialog. Each press mends one fault and
// meets the next check, so the four messages come in the order OkCheck uses.
TEST_F(ExportDialogTest, OkChecksAsksAndWritesBack)
{
    ExportOptions options = Request();
    CExportDialog dialog(options, 0, "", "");
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Export QVM Log Data");
    dialog.FormatBox()->setCurrentIndex(3);
    // One answer for each of the four message boxes the presses below bring up.
    for (int i = 0; i < 4; ++i)
        ui->Answer(Button::Ok);
    dialog.OkButton()->click();
    dialog.LocationEdit()->setText(QString::fromStdString((folder / "any.txt").string()));
    dialog.DescriptionEdit()->clear();
    dialog.OkButton()->click();
    dialog.DescriptionEdit()->setText("Run 4");
    dialog.OkButton()->click();
    // One click on each column; both select their row, leaving the missing statistics as the next
    // complaint.
    Click(dialog.List(), 2, 0);
    Click(dialog.List(), 0, 1);
    dialog.StatisticBox(0)->setChecked(false);
    dialog.StatisticBox(1)->setChecked(false);
    dialog.OkButton()->click();
    EXPECT_EQ(ui->BoxTexts(),
              (QStringList{"Please enter a location for the file.", "Please enter a table name.",
                           "Please select the channels of interest\nby clicking in the checkboxes.",
                           "Please select one or more statistics of interest\nby clicking in the checkboxes."}));
    EXPECT_TRUE(dialog.isVisible());

    // An existing target: No keeps the dialog, Yes closes it with OK.
    std::ofstream(folder / "Run_4.csv") << "old";
    // Box 1 is Average, and position 3 of the unit box is Seconds, as the write-back below
    // confirms.
    dialog.StatisticBox(1)->setChecked(true);
    dialog.UnitBox()->setCurrentIndex(3);
    dialog.StartDate()->setDate(QDate(2024, 2, 29));
    dialog.StartTime()->setTime(QTime(1, 1, 1));
    // Drops the four messages, so that the list compared later holds just the two overwrite
    // questions.
    ui->Clear();
    // One answer for each press: No leaves the dialog open, and the second press asks the same
    // question again.
    ui->Answer(Button::No).Answer(Button::Yes);
    dialog.OkButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    // The request still has its three channels although two rows are selected, so a refused
    // overwrite comes before Apply.
    EXPECT_EQ(options.channels.size(), 3u) << "nothing written back yet";
    dialog.OkButton()->click();
    // Runs the event loop while it waits, for at most ten seconds, and returns as soon as the
    // dialog is hidden.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QString question =
        "The file " + QString::fromStdString((folder / "Run_4.csv").string()) + " already exists.  Ok to overwrite?";
    EXPECT_EQ(ui->BoxTexts(), (QStringList{question, question}));
    EXPECT_EQ(options.table, "Run_4");
    EXPECT_EQ(options.channels, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(options.statisticsMask, Average);
    EXPECT_EQ(options.elapsedUnit, ExportOptions::Seconds);
    using namespace std::chrono;
    // 01:01:01 set in the time control comes back as 3661 seconds after midnight.
    EXPECT_EQ(options.start, local_days{year(2024) / 2 / 29} + seconds(3661));
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("; ").toStdString();
}

// A folder and a named pipe both exist but cannot take the export. OkCheck refuses them before the
// overwrite question, and the user loses none of the choices made.
TEST_F(ExportDialogTest, ALocationThatIsNoFileKeepsTheDialogAndItsChoices)
{
    qvtest::CFifo fifo(folder / "pipe.xls");
    std::filesystem::create_directory(folder / "sub");
    ExportOptions options = Request();
    CExportDialog dialog(options, 0, "", "");
    dialog.show();
    // Excel 97-2000, as preset; a channel and one statistic chosen.
    Click(dialog.List(), 1, 1);
    dialog.StatisticBox(0)->setChecked(false);
    dialog.DescriptionEdit()->setText("Mine");
    struct Case {
        std::filesystem::path location;
        QString kind;
    };
    // Both locations stay as typed: LocationFit leaves an existing folder alone for a workbook
    // type, and the pipe's name already ends in ".xls".
    for (const Case& c : {Case{folder / "sub", "a folder"}, Case{fifo.Path(), "a named pipe"}}) {
        const QString location = QString::fromStdString(c.location.string());
        dialog.LocationEdit()->setText(location);
        ui->Clear();
        ui->Answer(Button::Yes); // as to "overwrite?"
        dialog.OkButton()->click();
        // Just one box: the refusal ends the OK, so no overwrite question follows although both
        // paths exist.
        EXPECT_EQ(ui->BoxTexts(),
                  QStringList{location + ": it is " + c.kind + ", not a file.\nPlease enter a file name."});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.LocationEdit()->text(), location);
        EXPECT_EQ(dialog.DescriptionEdit()->text(), "Mine");
        EXPECT_EQ(Checks(dialog.List()), ".x.");
        EXPECT_FALSE(dialog.StatisticBox(0)->isChecked());
        EXPECT_TRUE(dialog.StatisticBox(1)->isChecked());
        EXPECT_EQ(options.path, "") << "nothing written back";
    }
    // A file in that folder goes through.
    const std::string file = (folder / "sub" / "out.xls").string();
    // The same dialog goes on with its earlier choices, so the request ends with channel B and
    // Average without choosing them again.
    dialog.LocationEdit()->setText(QString::fromStdString(file));
    dialog.OkButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(options.path, file);
    EXPECT_EQ(options.channels, std::vector<std::string>{"B"});
    EXPECT_EQ(options.statisticsMask, Average);
}

// The note is asked about for the .csv type alone, and ahead of the overwrite question. An old
// file is put in place so that both questions can appear in one press.
TEST_F(ExportDialogTest, ALogMadeOnAStandInAsksBeforeACsvFileAlone)
{
    const std::string note = StandInDescription("/q/libLB00201.so", 26, "Hardware 26");
    const QString question = QString::fromStdString(note) + "\nA .csv file has no place to say so.  Ok to export?";
    std::ofstream(folder / "Run_4.csv") << "old";
    ExportOptions options = Request();
    CExportDialog dialog(options, 0, "", note);
    dialog.show();
    dialog.FormatBox()->setCurrentIndex(3);
    Click(dialog.List(), 0, 1);
    dialog.LocationEdit()->setText(QString::fromStdString((folder / "any.txt").string()));
    // No keeps the dialog; Yes goes on to the question of the old file.
    ui->Answer(Button::No);
    dialog.OkButton()->click();
    // Refusing the note ends this press: the overwrite question is not reached and nothing is
    // applied.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(options.channels.size(), 3u) << "nothing written back";
    // The first Yes accepts the note, the second the replacement of the old file.
    ui->Answer(Button::Yes).Answer(Button::Yes);
    dialog.OkButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QString overwrite =
        "The file " + QString::fromStdString((folder / "Run_4.csv").string()) + " already exists.  Ok to overwrite?";
    // Two presses, three boxes: the note alone for the refused press, then the note and the old
    // file for the accepted one.
    EXPECT_EQ(ui->BoxTexts(), (QStringList{question, question, overwrite}));
    EXPECT_EQ(ui->Requests().front().box.icon, Orvik::Ui::Icon::Warning);

    // The workbooks and the HTML document say so themselves.
    for (int format : {0, 1, 2}) {
        ui->Clear();
        // A new request for each type, since an accepted dialog writes its choices back into the
        // one it was given.
        ExportOptions other = Request();
        CExportDialog workbook(other, 0, "", note);
        workbook.show();
        workbook.FormatBox()->setCurrentIndex(format);
        Click(workbook.List(), 0, 1);
        // No file has this name under the extensions of these types, so no overwrite question can
        // mix with the result. No answer is queued either, as no box is expected.
        workbook.LocationEdit()->setText(QString::fromStdString((folder / "new.out").string()));
        workbook.OkButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !workbook.isVisible(); }, 10000));
        EXPECT_EQ(workbook.result(), QDialog::Accepted) << format;
        EXPECT_EQ(ui->BoxTexts(), QStringList()) << format;
    }
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("; ").toStdString();
}

// What the user types stays as typed until the typing ends; then, and when
// the type changes, the name shows the extension of the file written.
TEST_F(ExportDialogTest, TheNameShownTakesTheTypesExtensionOnceTypingEnds)
{
    ExportOptions options = Request();
    CExportDialog dialog(options, 1, "run.qvd", "");
    // Typing ends when the edit loses focus, and that needs an active window.
    ASSERT_TRUE(ActiveShown(dialog));
    QLineEdit* location = dialog.LocationEdit();
    // Has no extension, so the one added later can only come from the type.
    const QString typed = QString::fromStdString((folder / "demo95").string());
    location->setFocus();
    QTest::keyClicks(location, typed);
    EXPECT_EQ(location->text(), typed) << "nothing added while typing";
    // Moving the focus away ends the typing, upon which the preset workbook type adds ".xls".
    dialog.DescriptionEdit()->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return location->text() == typed + ".xls"; }, 10000))
        << location->text().toStdString();
    // Finds the entry by its format code, which the box keeps as the item's data, and so does not
    // depend on the sorted order.
    dialog.FormatBox()->setCurrentIndex(dialog.FormatBox()->findData(ExportOptions::Html));
    EXPECT_EQ(location->text(), typed + ".html");
    dialog.FormatBox()->setCurrentIndex(dialog.FormatBox()->findData(ExportOptions::Text));
    const QString csv = QString::fromStdString((folder / "Run_4.csv").string());
    EXPECT_EQ(location->text(), csv) << "a .csv export is named after the description";
    dialog.FormatBox()->setCurrentIndex(dialog.FormatBox()->findData(ExportOptions::Excel95));
    // chopped(3) takes off "csv". The name taken from the description stays, since a workbook type
    // changes only the extension and does not bring back the name typed earlier.
    EXPECT_EQ(location->text(), csv.chopped(3) + "xls");

    // Typed again and OK at once: the request holds the name shown.
    location->setFocus();
    location->selectAll();
    QTest::keyClicks(location, typed + ".htm");
    Click(dialog.List(), 0, 1);
    dialog.OkButton()->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << ui->BoxTexts().join('\n').toStdString();
    // The typed ".htm" has become ".xls", and the request must hold that same name, not the one
    // typed.
    EXPECT_EQ(location->text(), typed + ".xls");
    EXPECT_EQ(options.path, (typed + ".xls").toStdString());
}

// Whenever the .csv type is chosen, the location shows the file the export
// writes: the description's name in the folder typed, whatever file name was
// typed or left there by another type; it follows the description, and the
// question before an old file is replaced names the file shown.
TEST_F(ExportDialogTest, ACsvExportsLocationShowsTheFileItWrites)
{
    ExportOptions options = Request();
    CExportDialog dialog(options, 1, "run.qvd", "");
    ASSERT_TRUE(ActiveShown(dialog));
    QComboBox* type = dialog.FormatBox();
    QLineEdit* location = dialog.LocationEdit();
    const auto in = [&](const char* file) { return QString::fromStdString((folder / file).string()); };
    // Selecting the old text first makes the typed text replace it. The focus then goes to
    // statistic box 0, which can take it because that statistic is recorded and the box enabled.
    const auto typeIn = [&](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        dialog.StatisticBox(0)->setFocus(); // the typing ends
    };

    type->setCurrentIndex(type->findData(ExportOptions::Text));
    typeIn(location, in("vtext.csv"));
    // The typed name already ended in ".csv" and is replaced all the same; only its folder is
    // kept.
    EXPECT_EQ(location->text(), in("Run_4.csv"));
    typeIn(dialog.DescriptionEdit(), "Oven 7");
    // A change of the description renames the file shown at once, without a visit to the location.
    EXPECT_EQ(location->text(), in("Oven_7.csv"));

    // An HTML document's name, made a workbook's, then the .csv type.
    type->setCurrentIndex(type->findData(ExportOptions::Html));
    typeIn(location, in("t.html"));
    type->setCurrentIndex(type->findData(ExportOptions::Excel97));
    // Between two types that use the location as the file, only the extension changes: t.html
    // becomes t.xls.
    EXPECT_EQ(location->text(), in("t.xls"));
    type->setCurrentIndex(type->findData(ExportOptions::Text));
    // Going back to .csv drops "t" for the current description's name, not the "Run_4" shown at
    // first.
    EXPECT_EQ(location->text(), in("Oven_7.csv"));

    // Puts an old file where the location points, so that OK has to ask, and the question can be
    // compared with the text shown.
    std::ofstream(folder / "Oven_7.csv") << "old";
    Click(dialog.List(), 0, 1);
    ui->Answer(Button::Yes);
    dialog.OkButton()->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << ui->BoxTexts().join('\n').toStdString();
    EXPECT_EQ(ui->BoxTexts(), QStringList{"The file " + location->text() + " already exists.  Ok to overwrite?"});
    // Asks the export's own function for its file after the write-back and expects the file that
    // was shown.
    EXPECT_EQ(ExportTarget(options), folder / "Oven_7.csv");
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("; ").toStdString();
}

// A folder chooser serves the .csv type and a file chooser the others. Cancel at the end shows
// that of these choices only the format has reached the request.
TEST_F(ExportDialogTest, BrowseAndCancel)
{
    ExportOptions options = Request();
    CExportDialog dialog(options, 1, "run.qvd", "");
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Export Log: run.qvd - 1 entry available");
    dialog.FormatBox()->setCurrentIndex(3);
    // Queued before the click, since the chooser is answered while the click is being handled.
    ui->Folder(QString("/data/out"));
    dialog.BrowseButton()->click();
    // The chosen folder came without a closing '/', yet the file is placed in it, named after the
    // description.
    EXPECT_EQ(dialog.LocationEdit()->text(), "/data/out/Run_4.csv");
    dialog.FormatBox()->setCurrentIndex(0);
    ui->File("/data/page.html");
    dialog.BrowseButton()->click();
    EXPECT_EQ(dialog.LocationEdit()->text(), "/data/page.html");
    ASSERT_EQ(ui->Requests().size(), 2u);
    EXPECT_EQ(ui->Requests()[0].kind, CScriptedUi::Kind::Folder);
    EXPECT_EQ(ui->Requests()[0].file.caption, "Choose directory for .csv output...");
    EXPECT_EQ(ui->Requests()[1].kind, CScriptedUi::Kind::FileSave);
    // The semicolon of the type's description has become a blank, as Qt expects in a filter.
    EXPECT_EQ(ui->Requests()[1].file.filter, "HTML Documents (*.html *.htm)");
    EXPECT_EQ(ui->Requests()[1].file.defaultSuffix, "html");
    // The chooser does not ask about an existing file; the dialog puts that question itself on OK,
    // where typed locations are covered too.
    EXPECT_FALSE(ui->Requests()[1].file.confirmOverwrite);

    dialog.CancelButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 10000));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(options.path, "");
    // Stays HTML after Cancel, because a format is copied when it is selected, while the path
    // waits for Apply.
    EXPECT_EQ(options.format, ExportOptions::Html);
}

} // namespace

namespace {

// The location's tip says what a .csv export does with it: the file it
// writes, named after the description, goes into the location's folder,
// whatever file name is typed there; for the other types the location is
// the file. The file the tip names is the one the export writes.
TEST_F(ExportDialogTest, TheLocationsTipSaysACsvFileIsNamedAfterTheDescription)
{
    ExportOptions options = Request();
    CExportDialog dialog(options, 1, "run.qvd", "");
    dialog.resize(500, 600);
    dialog.show();
    dialog.FormatBox()->setCurrentIndex(3);
    dialog.LocationEdit()->setText(QString::fromStdString((folder / "typed.txt").string()));
    // The fixed tail of the tip; the file named before it is the part that changes from step to
    // step.
    const QString rest = ", named after the Description, into the location's folder: a file name typed here is not "
                         "used.";
    const auto in = [&](const char* file) { return QString::fromStdString((folder / file).string()); };
    EXPECT_EQ(dialog.LocationEdit()->toolTip(), "A .csv export writes " + in("Run_4.csv") + rest);
    dialog.DescriptionEdit()->setText("Oven 7 / night");
    // The blank, the '/' and the blank each become an underscore, hence three in a row, and the
    // '/' does not open a folder.
    EXPECT_EQ(dialog.LocationEdit()->toolTip(), "A .csv export writes " + in("Oven_7___night.csv") + rest);
    // A folder typed without its closing '/' is a name in the folder above.
    dialog.LocationEdit()->setText(QString::fromStdString(folder.Path().string()));
    // The last part of the path counts as a file name, so the file lands beside the temporary
    // folder and not in it.
    EXPECT_EQ(dialog.LocationEdit()->toolTip(),
              "A .csv export writes " +
                  QString::fromStdString((folder.Path().parent_path() / "Oven_7___night.csv").string()) + rest);
    dialog.LocationEdit()->setText(QString::fromStdString((folder / "typed.txt").string()));
    dialog.DescriptionEdit()->clear();
    // Without a description there is no name to show, so the tip speaks of "its file".
    EXPECT_EQ(dialog.LocationEdit()->toolTip(), "A .csv export writes its file" + rest);
    dialog.DescriptionEdit()->setText("Oven 7 / night");
    // Positions 0 to 2 are HTML and the two workbooks, whose tip does not depend on the
    // description.
    for (int format : {0, 1, 2}) {
        dialog.FormatBox()->setCurrentIndex(format);
        EXPECT_EQ(dialog.LocationEdit()->toolTip(), "The file the export writes.") << format;
    }
    // Back to .csv, which names the file after the description again, so that the accepted request
    // can be compared with the file the tip named.
    dialog.FormatBox()->setCurrentIndex(3);
    dialog.StatisticBox(0)->setChecked(true);
    Click(dialog.List(), 0, 1);
    dialog.OkButton()->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << ui->BoxTexts().join('\n').toStdString();
    EXPECT_EQ(ExportTarget(options), folder / "Oven_7___night.csv");
}

} // namespace

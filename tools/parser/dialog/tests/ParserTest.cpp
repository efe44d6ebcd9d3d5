// The subset tool's dialog: loading with the profile's last path, the list of
// visible probes, the texts of every reduction result, the replace question,
// and the program's arguments.
#include "Parser/ParserDialog.h"

#include <filesystem>
#include <fstream>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Profile/Profile.h"
#include "SubsetTestSupport.h"
#include "Ui/ScriptedUi.h"
#include "config/Manager.h"
#include "qvtest/FileSizeLimit.h"
#include "qvtest/HelpCheck.h"
#include "qvtest/ProgramConsole.h"
#include "qvtest/ProgramSignals.h"
#include "qvtest/QtApplication.h"
#include "qvtest/ToolProgramCheck.h"
#include "qvtest/TempProfile.h"

namespace {

using namespace Orvik::Parser;
using Orvik::Ui::Button;
using SubsetTest::Model;

// Saved and Problem are expected in the instruction label, the other texts in message boxes. The
// tests compare them whole, so the wording and the double spaces have to match what the dialog
// shows.
const QString Saved = QStringLiteral(
    "QVC file was saved successfully.  You may continue producing reduced qvcs or click Exit to close the program.");
const QString Problem = QStringLiteral("There was a problem saving the new qvc file.");
// Expected only together with the system's reason, which the dialog adds in brackets after these
// words.
const QString ProblemBox = QStringLiteral(
    "There was a problem saving the new qvc file.  Please make sure the disk and file are not write protected and "
    "try again.");
// The numbers in Note16 and Note15 are those of the result codes NoteReference and NoteRange; with
// both, the file has been saved.
const QString Note16 = QStringLiteral(
    "Note: certain probes require references for correct measurements; these have been added automatically to the "
    "qvc.");
const QString Note15 = QStringLiteral(
    "Note: this particular instrument can only scan a continuous range of input probes.  The qvc file will include "
    "extra probes as needed to fill in any gaps.");

// Every test gets a fresh profile, an empty folder and a scripted user interface whose answers
// stand in for the file chooser and the message boxes.
class ParserTest : public ::testing::Test {
protected:
    // Qt needs the application object before a widget is created; this runs ahead of each test
    // body, where the dialogs are made.
    ParserTest() { qvtest::Application(); }

    /// Saves a document into the test folder; its path.
    QString Document(const QString& name, Orvik::Subset::CSubsetConfig model)
    {
        const QString path = folder.filePath(name);
        // The model arrives as a copy because Save is not const; that lets the const case tables
        // below pass theirs. EXPECT is used since ASSERT cannot return from a function that has a
        // result.
        EXPECT_EQ(model.Save(path.toStdString()), Orvik::Subset::Done);
        return path;
    }

    /// Loads `path` through the dialog's Load QVC button.
    void Load(CParserDialog& dialog, const QString& path)
    {
        // The answer has to be queued first: the click opens the chooser and finishes the load
        // before it returns.
        ui->File(path);
        dialog.load->click();
    }

    QStringList Texts(const CParserDialog& dialog)
    {
        // Joins a row's text and its stored number as "text@number". The number is the probe's
        // position in the model's inputs, which differs from the row once a hidden input comes
        // earlier.
        QStringList texts;
        for (int row = 0; row < dialog.probes->count(); ++row)
            texts << dialog.probes->item(row)->text() + "@" +
                         QString::number(dialog.probes->item(row)->data(Qt::UserRole).toInt());
        return texts;
    }

    void Select(CParserDialog& dialog, std::initializer_list<int> rows)
    {
        // The numbers are rows of the list, not positions in the model. Clearing first makes the
        // selection exactly the rows given.
        dialog.probes->clearSelection();
        for (int row : rows)
            dialog.probes->item(row)->setSelected(true);
    }

    qvtest::CTempProfile profile;
    QTemporaryDir folder;
    std::shared_ptr<Orvik::Ui::CScriptedUi> ui = std::make_shared<Orvik::Ui::CScriptedUi>();
    // Declared after `ui` because it is built from it; members are destroyed in reverse order, so
    // the scope ends before the interface goes.
    Orvik::Ui::CServicesScope scope{ui};
};

TEST_F(ParserTest, LoadListsVisibleProbesAndRemembersThePath)
{
    // The fourth number of the second probe, 0, makes it hidden: three inputs in the model, two
    // rows in the list.
    auto model = Model(1, {{1, 0, 0}, {2, 0, 1, 0}, {3, 0, 2}});
    // A lone E9 at the end of a name is not valid UTF-8, so "Café" appears only if the dialog
    // reads such names as Western text, while the other name must be decoded as UTF-8.
    model.inputs[2].name = "Caf\xE9";       // Windows Western bytes
    model.inputs[0].name = "Ofen \xC3\xBC"; // UTF-8
    const QString first = Document("first.qvc", model);

    {
        CParserDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "QVParser");
        EXPECT_TRUE(dialog.instruction->text().startsWith("QVM software works by scanning"));
        EXPECT_FALSE(dialog.save->isEnabled());
        EXPECT_EQ(dialog.close->text(), "Cancel");
        Load(dialog, first);
        EXPECT_EQ(ui->Requests().back().file.filter, "QVC Files(*.qvc)");
        // The hidden input at position 1 is skipped, so row 1 carries position 2.
        EXPECT_EQ(Texts(dialog), (QStringList{QString::fromUtf8("Ofen ü@0"), QString::fromUtf8("Café@2")}));
        EXPECT_TRUE(dialog.instruction->text().startsWith("Click on those probes"));

        Select(dialog, {1});
        EXPECT_TRUE(dialog.save->isEnabled());
        EXPECT_TRUE(dialog.instruction->text().startsWith("Continue choosing probes."));
        dialog.probes->clearSelection();
        EXPECT_FALSE(dialog.save->isEnabled());

        // A document that cannot be read keeps the list and the model.
        std::ofstream(folder.filePath("damaged.qvc").toStdString()) << "damaged";
        // Two answers are needed: the file for the chooser, then Ok for the error box.
        ui->File(folder.filePath("damaged.qvc")).Answer(Button::Ok);
        dialog.load->click();
        EXPECT_EQ(ui->BoxTexts(), QStringList{"Error: could not read qvc."});
        EXPECT_EQ(Texts(dialog).size(), 2);
        EXPECT_EQ(dialog.Logic().Model().inputs.size(), 3u);
    }
    // The next run's chooser starts at the last document chosen.
    CParserDialog again;
    ui->File(QString());
    again.load->click();
    // The damaged document was the last one picked, so the path is remembered even when the load
    // that follows fails.
    EXPECT_EQ(ui->Requests().back().file.initial, folder.filePath("damaged.qvc"));
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("; ").toStdString();
}

TEST_F(ParserTest, UnwritableProfileIsReportedAndTheLoadGoesOn)
{
    const QString first = Document("first.qvc", Model(1, {{1, 0, 0}}));
    // The profile's folder lies under a regular file: it cannot be created.
    std::ofstream(folder.filePath("plain").toStdString()) << "x";
    // Set before the dialog is created, because the path applies to settings objects made after
    // this call.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath("plain"));
    CParserDialog dialog;
    ui->File(first).Answer(Button::Ok);
    dialog.load->click();
    EXPECT_EQ(ui->BoxTexts(), QStringList{"Registry Error: Configuration Path"});
    EXPECT_EQ(Texts(dialog), QStringList{"probe 1@0"});
}

TEST_F(ParserTest, EveryResultHasItsTexts)
{
    // Only probe 1 is selected below; probe 2 comes along as its reference, which leads to Note16.
    auto referenced = Model(11, {{1, 0, 0, 1, 2}, {2, 0, 1}});
    // Both probes are selected, and their last numbers, 2 and 5, leave 3 and 4 open between them:
    // the gap that Note15 announces.
    auto gaps = Model(1, {{1, 3, 2}, {2, 3, 5}});
    auto noDescriptor = Model(1, {{1, 0, 0}});
    // Table 0 holds the analog inputs; without its entry the selected probe has no channel, and
    // the reduction ends in NoDescriptor.
    noDescriptor.hardware.front().tables[0].clear();
    auto damagedBlock = Model(1, {{1, 0, 0}});
    // Twenty bytes is not the block length this device type requires, so the reduction ends in
    // BadParameters.
    damagedBlock.hardware.front().parameters.resize(20);
    const QString unrecognised = "Unrecognized implementation code, qvc can't be generated properly.";
    const struct {
        const char* what;
        Orvik::Subset::CSubsetConfig model;
        std::initializer_list<int> rows;
        QString instruction; // empty: left as it was
        QStringList boxes;
        bool written;
    } cases[] = {
        {"saved", Model(1, {{1, 0, 0}, {2, 0, 1}}), {0}, Saved, {}, true},
        {"reference note", referenced, {0}, {}, {Note16}, true},
        {"range note", gaps, {0, 1}, {}, {Note15}, true},
        {"device type without references", Model(2, {{1, 0, 0}}), {0}, Saved, {unrecognised}, true},
        {"no descriptor",
         noDescriptor,
         {0},
         Problem,
         {"A probe to keep has no channel in this qvc file.  No file was written."},
         false},
        {"damaged parameter block",
         damagedBlock,
         {0},
         Problem,
         {"The instrument settings in this qvc file are damaged.  No file was written."},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The box texts are compared as a whole list, so those of the previous case must be gone.
        ui->Clear();
        // A new dialog for each case starts with the button text "Cancel"; with a shared one, the
        // check for "Exit" would pass on the strength of an earlier save.
        CParserDialog dialog;
        Load(dialog, Document("source.qvc", c.model));
        Select(dialog, c.rows);
        // Taken after the selection, since selecting probes changes the instruction too.
        const QString before = dialog.instruction->text();
        const QString target = folder.filePath("reduced.qvc");
        // A file left by an earlier case would make the cases that must write nothing look as if
        // they had written.
        QFile::remove(target);
        ui->File(target);
        for (int i = 0; i < c.boxes.size(); ++i)
            ui->Answer(Button::Ok);
        dialog.save->click();
        EXPECT_EQ(ui->BoxTexts(), c.boxes);
        EXPECT_EQ(dialog.instruction->text(), c.instruction.isEmpty() ? before : c.instruction);
        EXPECT_EQ(QFile::exists(target), c.written);
        // Holds for failed saves as well: an attempt with a chosen file name is enough to turn
        // "Cancel" into "Exit".
        EXPECT_EQ(dialog.close->text(), "Exit");
        if (c.written) {
            // The written file is handed to the configuration manager, a different reader from the
            // subset model that produced it.
            EXPECT_NO_THROW(Orvik::Config::CManager(target.toStdString()));
        }
    }
}

// A configuration of no or several instruments is refused as it is loaded,
// before the user picks probes and a file name: a box says why, none of its
// probes is listed, and the document loaded before stays.
TEST_F(ParserTest, AConfigurationOfOtherThanOneInstrumentIsRefusedWhenLoaded)
{
    auto two = Model(1, {{1, 0, 0}, {2, 0, 1}});
    // A second copy of the same record is enough, since the refusal depends on the number of
    // records and not on their content.
    two.hardware.push_back(two.hardware.front());
    auto none = Model(1, {{1, 0, 0}});
    none.hardware.clear();
    const struct {
        const char* what;
        Orvik::Subset::CSubsetConfig model;
        QString box;
    } cases[] = {
        {"two", two, "QVParser reduces qvc files of exactly one instrument, and this one holds 2."},
        {"none", none, "QVParser reduces qvc files of exactly one instrument, and this one holds none."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui->Clear();
        // Saving such a model succeeds; it is the dialog that turns the document away when it is
        // loaded.
        const QString refused = Document("refused.qvc", c.model);
        {
            CParserDialog dialog;
            ui->File(refused).Answer(Button::Ok);
            dialog.load->click();
            EXPECT_EQ(ui->BoxTexts(), QStringList{c.box});
            EXPECT_TRUE(Texts(dialog).isEmpty());
            EXPECT_FALSE(dialog.save->isEnabled());
            EXPECT_TRUE(dialog.instruction->text().startsWith("QVM software works by scanning"));
        }
        CParserDialog dialog;
        Load(dialog, Document("one.qvc", Model(1, {{1, 0, 0}, {2, 0, 1}, {3, 0, 2}})));
        // Stops here on failure, because the later check that the list stays would prove nothing
        // without these three rows.
        ASSERT_EQ(Texts(dialog).size(), 3);
        ui->File(refused).Answer(Button::Ok);
        dialog.load->click();
        // One box from each dialog: the interface is not cleared between them, and loading the
        // good document shows none.
        EXPECT_EQ(ui->BoxTexts().size(), 2);
        EXPECT_EQ(Texts(dialog).size(), 3) << "the document loaded before stays";
        EXPECT_EQ(dialog.Logic().Model().inputs.size(), 3u);
        EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("; ").toStdString();
    }
}

TEST_F(ParserTest, SaveProblemsAndTheCloseButton)
{
    // One dialog serves all the steps; its selection outlasts a cancelled or failed save, so the
    // save button can be clicked again.
    CParserDialog dialog;
    Load(dialog, Document("source.qvc", Model(1, {{1, 0, 0}, {2, 0, 1}})));
    Select(dialog, {0});

    // A cancelled file chooser changes nothing.
    ui->File(QString());
    dialog.save->click();
    EXPECT_EQ(dialog.close->text(), "Cancel");

    // The box says why after its own words, as the system says it.
    ui->File(folder.filePath("no such folder/x.qvc")).Answer(Button::Ok);
    dialog.save->click();
    EXPECT_EQ(ui->BoxTexts(), QStringList{ProblemBox + " (No such file or directory)"});
    EXPECT_EQ(dialog.instruction->text(), Problem);
    EXPECT_EQ(dialog.close->text(), "Exit");

    ui->Clear();
    ui->File(folder.filePath("small.qvc")).Answer(Button::Ok);
    {
        // Sixteen bytes are too few for this document, so writing fails partway. The inner block
        // lifts the limit before the results are checked.
        const qvtest::CFileSizeLimit limit(16);
        dialog.save->click();
    }
    EXPECT_EQ(ui->BoxTexts(), QStringList{ProblemBox + " (File too large)"});
    // No partial file may remain under the chosen name.
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("small.qvc")));
}

TEST_F(ParserTest, SavingOverTheLoadedDocumentAsksFirst)
{
    const QString source = Document("source.qvc", Model(1, {{1, 0, 0}, {2, 0, 1}}));
    CParserDialog dialog;
    Load(dialog, source);
    Select(dialog, {0});

    ui->File(source).Answer(Button::No);
    dialog.save->click();
    // The latest request must be a box, as its fields are read next; a chooser there would mean
    // that nothing was asked.
    ASSERT_EQ(ui->Requests().back().kind, Orvik::Ui::CScriptedUi::Kind::Box);
    EXPECT_EQ(ui->Requests().back().box.defaultButton, Button::No);
    EXPECT_TRUE(ui->BoxTexts().back().startsWith("This is the qvc file that is loaded:"));
    Orvik::Subset::CSubsetConfig kept;
    ASSERT_EQ(kept.Load(source.toStdString()), Orvik::Subset::Done);
    EXPECT_EQ(kept.inputs.size(), 2u) << "No keeps the document";

    ui->File(source).Answer(Button::Yes);
    dialog.save->click();
    // Load replaces the whole model, so the same object can read the file again: two inputs after
    // No, one after Yes.
    ASSERT_EQ(kept.Load(source.toStdString()), Orvik::Subset::Done);
    EXPECT_EQ(kept.inputs.size(), 1u);
}

TEST_F(ParserTest, AboutNamesTheToolAndTheSuitesVersion)
{
    CParserDialog dialog;
    qvtest::ToolAboutCheck("QVParser", *ui, [&] { dialog.About(); },
                           {"QVParser Version 1.0", "A tool for making reduced subsets of qvc files."});
}

// F1 opens the tool's page of the user guide.
TEST_F(ParserTest, F1OpensTheToolsPageOfTheGuide)
{
    CParserDialog dialog;
    dialog.show();
    dialog.activateWindow();
    // Activation arrives through the event loop, so the test waits for it before sending the key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    qvtest::HelpCheck(*ui, "parser.html", [&] { QTest::keyClick(&dialog, Qt::Key_F1); });
}

TEST(ParserProgram, RefusesArgumentsAndNeedsNoLibraryOfOurs)
{
    // There is no fixture here to set up the application, so the test does it itself.
    qvtest::Application();
    qvtest::ToolProgramCheck("QVParser", "-x");
}

TEST(ParserProgram, AnswersHelpAndVersionWithoutADisplay)
{
    qvtest::ConsoleAnswersCheck("QVParser", "");
}

TEST(ParserProgram, LivesThroughTheSignalOfAFileSizeLimit)
{
    // On POSIX systems, writing past the file size limit raises SIGXFSZ, which by default ends the
    // process; the program has to survive it and see a failed write instead.
    qvtest::FileSizeSignalCheck("QVParser");
}

} // namespace

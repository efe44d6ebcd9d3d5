/*
 * Checks how a workspace file is read: which odd contents are accepted, which are refused, and
 * what the user is told. The tests build a file's text with Text, alter or cut it where needed,
 * write it to the test's folder and open it through the program. They then compare the message
 * boxes, the inputs' settings and the members that remain. A refused file gives no workspace and
 * must leave the inputs unchanged, while a member or input that does not fit is left out and the
 * rest still loads.
 */
#include <QFile>

#include "WorkspaceFixture.h"

namespace {

using namespace wstest;

// Expected when no document is left in the workspace after loading, whether none was listed or
// none could be opened. The literals join into one line without breaks.
const QString EmptyText =
    "The workspace is currently empty.  To plot realtime temperature data, create a new .qvi file by choosing "
    "New->Input Monitor (.qvi) from the File menu.  Or, to create log files, create a new .qvl with File->New->Log "
    "Manager (.qvl)";

// A free function, so that check lambdas without a capture can call it too.
std::string AliasGet(std::uint16_t id)
{
    return WorkspaceTest::InputGet(id)->tessel::Property::alias<Orvik::IO::AIO>::get();
}

// Adds the text of a workspace file to the common fixture, so that a test spells out only the part
// it is about.
class WorkspaceLoadTest : public WorkspaceTest {
protected:
    /// A workspace text for the records (lines joined) and members.
    std::string Text(int inputs, const std::string& records, const std::vector<std::string>& members = {},
                     const std::string& active = "none")
    {
        // The number of inputs is written as given and not counted from the records, so the caller
        // must keep the two in step. Each record has to end with its own line break, since the
        // active document follows directly. With one input, the record "1, A, 1" and no members,
        // the lines are the configuration, "1 Inputs", 1, A, 1, "none", "0 Documents" and the
        // three quoted names.
        std::string text = configuration + "\r\n" + std::to_string(inputs) + " Inputs\r\n" + records + active + "\r\n" +
                           std::to_string(members.size()) + " Documents\r\n";
        for (const std::string& member : members)
            text += member + "\r\n";
        return text + "\"no_cal_loaded\"\r\n\"no_qvh_loaded\"\r\n\"" + FolderGet() + "/w.qva\"\r\n";
    }
};

TEST_F(WorkspaceLoadTest, FilesAreReadAsTheirRecordsFit)
{
    Start();
    // The text, boxes and check are functions, so a case does its work, such as writing a member
    // file, only when its turn comes. The loop calls boxes several times, so it must give the same
    // list each time.
    struct Case {
        const char* name;
        std::function<std::string()> text;
        std::function<QStringList()> boxes;
        std::function<void(CWorkspaceDoc*)> check;
    };
    const std::string qvi = MemberWrite("m.qvi");
    const std::string missing = FolderGet() + "/gone.qvi";
    const std::vector<Case> cases = {
        {"LF only",
         [&] {
             std::string text = Text(1, "1\r\nLF\r\n1\r\n", {qvi}, qvi);
             std::erase(text, '\r');
             return text;
         },
         [] { return QStringList(); },
         [&](CWorkspaceDoc* workspace) {
             ASSERT_NE(workspace, nullptr);
             EXPECT_EQ(AliasGet(1), "LF");
             EXPECT_EQ(workspace->DocumentsGet().size(), 1u);
         }},
        {"configuration differs in case",
         [&] {
             std::string text = Text(1, "1\r\nX\r\n1\r\n");
             // Same length, other case: the configuration's name is compared exactly, and a mere
             // difference in case is a mismatch.
             text.replace(text.find("Plant"), 5, "plant");
             return text;
         },
         [&] {
             return QStringList{"Current qvw does not match current qvc.  Please click OK to open a matching qvw or "
                                "create a new workspace.\n" +
                                QString::fromStdString(FolderGet()) + "/w.qvw"};
         },
         [](CWorkspaceDoc* workspace) { EXPECT_EQ(workspace, nullptr); }},
        {"unknown three-line record",
         [&] { return Text(3, "1\r\nA\r\n1\r\n4\r\nX\r\n1\r\n5\r\nD\r\n2\r\n1\r\n86\r\n0\r\n", {qvi}, qvi); },
         [] { return QStringList(); },
         [](CWorkspaceDoc*) {
             // The record of input 4 is passed over, but it still counts among the 3 inputs. The
             // alias of input 5 shows that reading went on at the right line.
             EXPECT_EQ(AliasGet(1), "A");
             EXPECT_EQ(AliasGet(5), "D");
             // The record gives 86 in unit 2, which is Fahrenheit: (86 - 32) * 5 / 9 = 30 degrees
             // Celsius.
             EXPECT_NEAR(WorkspaceTest::Differential().GetFixedRefTemp(Orvik::Unit::Celsius), 30.0, 1e-9);
         }},
        {"unknown six-line record",
         [&] {
             return Text(3, "1\r\nA\r\n1\r\n4\r\nX\r\n1\r\n1\r\n10\r\n0\r\n5\r\nD\r\n1\r\n0\r\n40\r\n0\r\n", {qvi},
                         qvi);
         },
         [] { return QStringList(); },
         [](CWorkspaceDoc*) {
             // The unknown record has six lines here. Passing over only three would leave 1, 10,
             // 0, which looks like a record of input 1 with the alias "10", and everything after
             // it would be out of step.
             EXPECT_EQ(AliasGet(5), "D");
             EXPECT_FALSE(WorkspaceTest::Differential().IsUsingFixedRefTemp());
             // The flag before the value is 0, so the fixed reference is not in use, yet its 40
             // degrees are still taken over.
             EXPECT_NEAR(WorkspaceTest::Differential().GetFixedRefTemp(Orvik::Unit::Celsius), 40.0, 1e-9);
         }},
        {"unknown reference probe and unsupported units",
         [&] { return Text(2, "1\r\nA\r\n99\r\n5\r\nD\r\n1\r\n1\r\n20\r\n99\r\n", {qvi}, qvi); },
         [] { return QStringList(); },
         [](CWorkspaceDoc*) {
             EXPECT_EQ(AliasGet(1), "A");
             // Unit 99 does not exist, so the input is in Celsius afterwards. The bad field costs
             // neither the alias nor the rest of the record.
             EXPECT_EQ(WorkspaceTest::InputGet(1)->DefUnitsGet(), Orvik::Unit::Celsius);
             EXPECT_EQ(AliasGet(5), "D");
             // The reference probe 99 is unknown as well, and 0 takes its place.
             EXPECT_EQ(WorkspaceTest::Differential().GetReferenceID(), 0);
         }},
        {"shapes that no longer fit their inputs",
         [&] { return Text(2, "1\r\nA\r\n2\r\n1\r\n30\r\n0\r\n5\r\nD\r\n3\r\n", {qvi}, qvi); },
         [] { return QStringList(); },
         [](CWorkspaceDoc*) {
             // Here the forms are swapped: input 1 has a six-line record and the differential
             // input a three-line one. What both forms share, the alias and the unit, is still
             // applied: 2 gives Fahrenheit and 3 gives Kelvin.
             EXPECT_EQ(AliasGet(1), "A");
             EXPECT_EQ(WorkspaceTest::InputGet(1)->DefUnitsGet(), Orvik::Unit::Fahrenheit);
             EXPECT_EQ(AliasGet(5), "D");
             EXPECT_EQ(WorkspaceTest::Differential().DefUnitsGet(), Orvik::Unit::Kelvin);
         }},
        {"missing member and active document",
         [&] {
             return Text(0, "", {qvi, missing}, missing);
         },
         [&] {
             // The missing file is named twice, as a member and as the active document, but is
             // told only once.
             const QString text = "The document: " + QString::fromStdString(missing) +
                                  " could not be loaded. It has been automatically removed from the workspace.";
             return QStringList{text};
         },
         [&](CWorkspaceDoc* workspace) {
             ASSERT_NE(workspace, nullptr);
             // Saving shows that the member is gone from the file too and that the count was
             // written anew: 1 Documents instead of 2.
             ASSERT_TRUE(workspace->DoFileSave());
             const std::string saved = qvtest::FileContents(workspace->PathNameGet().toStdString());
             EXPECT_EQ(saved.find("gone.qvi"), std::string::npos);
             EXPECT_NE(saved.find("1 Documents\r\n" + qvi + "\r\n"), std::string::npos);
         }},
        // Empty only when no document is left in it: a log manager alone is
        // no empty workspace.
        {"a log manager and no input monitor", [&] { return Text(0, "", {MemberWrite("l.qvl")}); },
         [] { return QStringList(); },
         [](CWorkspaceDoc* workspace) {
             ASSERT_NE(workspace, nullptr);
             EXPECT_EQ(workspace->DocumentsGet().size(), 1u);
         }},
        {"no member that opens", [&] { return Text(0, "", {missing}); },
         [&] {
             // The order matters: first the member that was removed, then the hint that nothing is
             // left.
             return QStringList{"The document: " + QString::fromStdString(missing) +
                                    " could not be loaded. It has been automatically removed from the workspace.",
                                EmptyText};
         },
         [](CWorkspaceDoc* workspace) {
             ASSERT_NE(workspace, nullptr);
             EXPECT_TRUE(workspace->DocumentsGet().empty());
         }},
        {"no member", [&] { return Text(0, ""); }, [] { return QStringList{EmptyText}; },
         [](CWorkspaceDoc* workspace) { EXPECT_NE(workspace, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->Clear();
        for (int i = 0; i < c.boxes().size(); ++i)
            ui->Answer(Orvik::Ui::Button::Ok);
        CWorkspaceDoc* workspace = Open(WorkspaceWrite("w.qvw", c.text()));
        EXPECT_EQ(ui->BoxTexts(), c.boxes());
        // The workspace is null for a refused file, so a check that uses it has to assert first.
        // Such an ASSERT leaves only the lambda, and the loop still closes the workspace for the
        // next case.
        c.check(workspace);
        if (workspace != nullptr) workspace->OnCloseDocument();
        EXPECT_EQ(GetWorkspace(false), nullptr);
        EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("|").toStdString();
    }
}

// A member left out of a loading workspace is told once. The program's open
// that refused a file has said why in its own box, naming it: the workspace
// adds nothing. A file that is not there has had no box: the workspace says
// it could not be loaded. The open says which it was.
TEST_F(WorkspaceLoadTest, AMemberLeftOutIsToldOnce)
{
    Start();
    const std::string kept = MemberWrite("kept.qvi");
    const std::string damaged = FolderGet() + "/damaged.qvi";
    std::ofstream(damaged, std::ios::binary) << "short";
    const std::string unknown = MemberWrite("notes.txt");
    const std::string missing = FolderGet() + "/gone.qvl";
    const struct {
        std::string path;
        bool refused; // by the program's open, which said why
        QString box;
    } cases[] = {
        {damaged, true, "Serialize Exception: " + QString::fromStdString(damaged) + ": the data ends early"},
        {unknown, true, "The file " + QString::fromStdString(unknown) + " is of no known kind."},
        {missing, false,
         "The document: " + QString::fromStdString(missing) +
             " could not be loaded. It has been automatically removed from the workspace."},
    };
    // The boxes are expected in the order of the member list below, so the cases and the list must
    // name the files in the same order.
    QStringList boxes;
    for (const auto& c : cases) {
        boxes.append(c.box);
        ui->Answer(Orvik::Ui::Button::Ok);
    }
    CWorkspaceDoc* workspace = Open(WorkspaceWrite("w.qvw", Text(0, "", {kept, damaged, unknown, missing}, kept)));
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(ui->BoxTexts(), boxes);
    ASSERT_EQ(workspace->DocumentsGet().size(), 1u);
    EXPECT_EQ(workspace->DocumentsGet()[0]->PathNameGet().toStdString(), kept);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ui->Clear();
        // Opened directly, the missing file shows no box at all: the sentence about its removal
        // belongs to the loading of a workspace, not to DocumentOpen.
        if (c.refused) ui->Answer(Orvik::Ui::Button::Ok);
        bool refused = false;
        EXPECT_THROW(
            {
                try {
                    workspace->DocumentOpen(c.path);
                } catch (const open_refused&) {
                    refused = true;
                    // Thrown on so that EXPECT_THROW sees it. It is expected there as
                    // xstl::unavailable, so open_refused has to stay derived from that type.
                    throw;
                }
            },
            xstl::unavailable);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(ui->BoxTexts(), c.refused ? QStringList{c.box} : QStringList());
    }
    EXPECT_EQ(workspace->DocumentsGet().size(), 1u);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("|").toStdString();
}

TEST_F(WorkspaceLoadTest, ATruncatedFileIsRefusedWithTheInputsUnchanged)
{
    Start();
    // Held through the whole test, so that the inputs can be set and read while no workspace is
    // open.
    CDeviceAccess access;
    InputGet(1)->tessel::Property::alias<Orvik::IO::AIO>::set("Before");
    const std::string whole = Text(1, "1\r\nAfter\r\n1\r\n");
    ui->Answer(Orvik::Ui::Button::Ok);
    // The 30 bytes come off the end. The two quoted lines before the alarm file alone take 34, so
    // the input's record is still whole. "Before" therefore shows that no input is set until the
    // entire text has been read.
    EXPECT_EQ(Open(WorkspaceWrite("w.qvw", whole.substr(0, whole.size() - 30))), nullptr);
    ASSERT_EQ(ui->BoxTexts().size(), 1);
    // Only the start is compared, because the length of the folder's path decides in which line
    // the cut falls, and with it the reason given.
    EXPECT_TRUE(ui->BoxTexts()[0].startsWith("Serialize Exception: " + QString::fromStdString(FolderGet()) +
                                             "/w.qvw: the workspace file is damaged: "))
        << ui->BoxTexts()[0].toStdString();
    EXPECT_EQ(AliasGet(1), "Before");

    // Shorter than the window placement: the file's name and the framework's words.
    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok);
    const std::string stub = FolderGet() + "/stub.qvw";
    std::ofstream(stub, std::ios::binary) << "0123456789";
    EXPECT_EQ(Open(stub), nullptr);
    EXPECT_EQ(ui->BoxTexts(),
              QStringList{"Serialize Exception: " + QString::fromStdString(stub) + ": the data ends early"});
}

// Values the program cannot use are refused as a damaged field is: an
// endless or undefined fixed reference, an alias with a control character
// (a tab splits the data exchange's tab-separated probe list).
TEST_F(WorkspaceLoadTest, ValuesThatCannotBeUsedAreRefusedAsDamage)
{
    Start();
    CDeviceAccess access;
    InputGet(1)->tessel::Property::alias<Orvik::IO::AIO>::set("Before");
    Differential().SetFixedRefTemp(25.0, Orvik::Unit::Celsius);
    // The usual number conversions accept inf and nan, so a successful conversion is not enough
    // for the reference. Delete is 127, outside the control characters below 32, and needs its own
    // case.
    const std::pair<const char*, std::string> cases[] = {
        {"inf", Text(2, "1\r\nA\r\n1\r\n5\r\nD\r\n1\r\n1\r\ninf\r\n0\r\n")},
        {"-inf", Text(2, "1\r\nA\r\n1\r\n5\r\nD\r\n1\r\n1\r\n-inf\r\n0\r\n")},
        {"nan", Text(2, "1\r\nA\r\n1\r\n5\r\nD\r\n1\r\n1\r\nnan\r\n0\r\n")},
        {"tab", Text(1, "1\r\nA\tB\r\n1\r\n")},
        {"bell", Text(1, "1\r\nA\aB\r\n1\r\n")},
        {"delete", Text(1, "1\r\nA\x7F\r\n1\r\n")},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        ui->Clear();
        ui->Answer(Orvik::Ui::Button::Ok);
        EXPECT_EQ(Open(WorkspaceWrite("w.qvw", text)), nullptr);
        ASSERT_EQ(ui->BoxTexts().size(), 1);
        EXPECT_TRUE(ui->BoxTexts()[0].startsWith("Serialize Exception: " + QString::fromStdString(FolderGet()) +
                                                 "/w.qvw: the workspace file is damaged: "))
            << ui->BoxTexts()[0].toStdString();
        EXPECT_EQ(AliasGet(1), "Before");
        EXPECT_NEAR(Differential().GetFixedRefTemp(Orvik::Unit::Celsius), 25.0, 1e-9);
    }
    // Text beyond ASCII is no control character.
    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok); // no input monitor
    // In UTF-8 the degree sign is the bytes C2 and B0. As signed chars they are negative, so a
    // plain comparison with 32 would take them for control characters.
    CWorkspaceDoc* workspace = Open(WorkspaceWrite("w.qvw", Text(1, "1\r\nOfen \u00B0C\r\n1\r\n")));
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(AliasGet(1), "Ofen \u00B0C");
}

// A workspace that names a workspace among its documents: opening it would
// close the one still loading. Each such member is left out with its name.
TEST_F(WorkspaceLoadTest, AMemberThatIsAWorkspaceIsLeftOutWithItsName)
{
    Start();
    const std::string qvi = MemberWrite("m.qvi");
    const std::string other = WorkspaceWrite("other.qvw", Text(0, "", {qvi}));
    // The kind must be recognised whatever the case of the extension.
    const std::string upper = WorkspaceWrite("UPPER.QVW", Text(0, "", {qvi}));
    const std::string self = FolderGet() + "/w.qvw";
    WorkspaceWrite("w.qvw", Text(0, "", {other, self, qvi, upper}, self));
    const auto left = [](const std::string& path) {
        return "The document: " + QString::fromStdString(path) +
               " is a workspace, which a workspace cannot hold. It has been automatically removed from the "
               "workspace.";
    };
    for (int i = 0; i < 3; ++i)
        ui->Answer(Orvik::Ui::Button::Ok);
    CWorkspaceDoc* workspace = Open(self);
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(GetWorkspace(false), workspace);
    EXPECT_EQ(workspace->PathNameGet().toStdString(), self);
    // The workspace's own file is listed second but told last, being the active document, and only
    // once although it is named in both places.
    EXPECT_EQ(ui->BoxTexts(), (QStringList{left(other), left(upper), left(self)}));
    ASSERT_EQ(workspace->DocumentsGet().size(), 1u);
    EXPECT_EQ(workspace->DocumentsGet()[0]->PathNameGet().toStdString(), qvi);
    EXPECT_EQ(application->DocTemplatesGet()[0]->DocumentsGet().size(), 1u);

    // The next save keeps only the input monitor.
    ASSERT_TRUE(workspace->DoFileSave());
    const std::string saved = qvtest::FileContents(self);
    EXPECT_NE(saved.find("1 Documents\r\n" + qvi + "\r\n"), std::string::npos);
    EXPECT_EQ(saved.find(".qvw\r\n"), std::string::npos);
    EXPECT_EQ(saved.find(".QVW\r\n"), std::string::npos);
    EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("|").toStdString();
}

TEST_F(WorkspaceLoadTest, RestoringFilesGoesOnPastAFailureAndKeepsTheNames)
{
    struct CThrowingCalibration : CNullCalibration {
        void UserCalibrationLoad(const std::string& path) override
        {
            // The base is called first so that the name is kept before the failure; the last check
            // below relies on it.
            CNullCalibration::UserCalibrationLoad(path);
            throw std::runtime_error("no such calibration");
        }
    };
    CalibrationFactorySet([] { return std::make_unique<CThrowingCalibration>(); });
    auto left = xstl::handle<CSettingsDevice>(new CSettingsDevice(40, "Left"));
    auto right = xstl::handle<CSettingsDevice>(new CSettingsDevice(41, "Right"));
    // The local handles stay valid beside the engine's list, so the test can read afterwards what
    // each device was told to load.
    CEngine::extra = {left, right};
    Start();
    std::string text = Text(0, "", {MemberWrite("m.qvi")});
    // The placeholder has 13 characters and two quotes, hence 15. The new name brings its own
    // quotes, which the reader insists on.
    text.replace(text.find("\"no_cal_loaded\""), 15, "\"/cal/u.cal\"");
    text.replace(text.find("\"no_qvh_loaded\""), 15, "\"/hw/set.qvh\"");
    ui->Answer(Orvik::Ui::Button::Ok);
    CWorkspaceDoc* workspace = Open(WorkspaceWrite("w.qvw", text));
    // Reset before the first ASSERT, so that a failing test does not leave the throwing
    // calibration to later ones.
    CalibrationFactorySet({});
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(ui->BoxTexts(), QStringList{"Serialize Exception: no such calibration"});
    // The calibration has already failed at this point, and the hardware settings must still reach
    // both devices, each exactly once. The alarm file is loaded after that.
    EXPECT_EQ(left->loads, std::vector<std::string>{"/hw/set.qvh"});
    EXPECT_EQ(right->loads, std::vector<std::string>{"/hw/set.qvh"});
    EXPECT_EQ(Frame().PaneTextGet(Pane::HardwareSettings), "set.qvh");
    EXPECT_EQ(CAlarms::calls.back(), "Load " + FolderGet() + "/w.qva");
    EXPECT_EQ(workspace->AlarmFileGet().toStdString(), FolderGet() + "/w.qva");
    EXPECT_EQ(workspace->CalibrationGet().FileInUseGet(), "/cal/u.cal");
}

TEST_F(WorkspaceLoadTest, AliasesReachTheDataExchangeForVisibleInputsOnly)
{
    Start();
    ui->Answer(Orvik::Ui::Button::Ok);
    ASSERT_NE(dde, nullptr);
    Open(WorkspaceWrite("w.qvw", Text(3, "1\r\nA\r\n1\r\n2\r\nB\r\n1\r\n3\r\nC\r\n9\r\n")));
    // The whole map is compared, so the alias B of input 2 must not appear, nor an entry for any
    // other input.
    EXPECT_EQ(dde->names, (std::map<std::uint16_t, std::string>{{1, "A"}, {3, "C"}}));
}

} // namespace

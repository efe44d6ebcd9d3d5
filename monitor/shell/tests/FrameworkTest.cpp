/*
 * Exercises the document framework from end to end: templates make documents and frames, documents
 * are saved to and loaded from real files, and the main frame, workspace and report view react to
 * them. The fixture registers two templates for CTestDoc, whose static hooks make a store or load
 * throw on demand, so failures are reached through the ordinary open, save and close calls. Boxes,
 * choosers and dialogs are answered from a script on ui, which must be filled before the call that
 * raises them. The checks then compare file bytes, lists of open documents and box texts.
 */
#include <set>

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include "Shell/BaseDoc.h"
#include "Shell/BaseFrame.h"
#include "Shell/BaseReportView.h"
#include "Shell/Dialogs.h"
#include "Shell/DocTemplate.h"
#include "Shell/MainFrame.h"
#include "Shell/Workspace.h"
#include "ShellFixture.h"
#include "qvtest/Files.h"
#include "stream/Binary.h"

namespace {

using namespace Orvik::Quorvane;

// A document of its own kind (".qvt"): the placement and one number.
class CTestDoc : public CBaseDoc {
public:
    // Static because the framework creates the documents itself: a test has no object to set a
    // hook on before its load runs. The fixture clears both hooks again.
    static inline std::function<void()> storeHook; // may throw
    static inline std::function<void()> loadHook;  // may throw
    std::int32_t number = 0;

    void Store(std::ostream& stream) override
    {
        CBaseDoc::Store(stream);
        // Runs between the placement and the number, so a throwing hook interrupts a save that has
        // already written part of its data.
        if (storeHook) storeHook();
        Orvik::Stream::WriteBinary(stream, number);
    }
    // Reads in the order Store writes, placement first and then the number; changing one without
    // the other would make the bytes mean something else.
    void Load(std::istream& stream) override
    {
        CBaseDoc::Load(stream);
        if (loadHook) loadHook();
        Orvik::Stream::ReadBinary(stream, number);
    }
};

void AddTestTemplate(CApplication& application)
{
    // Registered first, so the tests reach this kind as DocTemplatesGet()[0].
    application.AddDocTemplate(std::make_unique<CDocTemplate>(
        900, "\nTest\nQVT\nTest Files (*.qvt)\n.qvt\nTest.Document\nTest", [] { return new CTestDoc; },
        [](CBaseDoc& document) {
            auto* frame = new CBaseFrame(document);
            frame->setWidget(new QWidget);
            return frame;
        }));
}

void AddSingleTemplate(CApplication& application)
{
    // Registered second, index 1. It makes the same CTestDoc, so the static hooks act on its
    // documents as well.
    application.AddDocTemplate(std::make_unique<CSMDIDocTemplate>(
        901, "\nSingle\nQVS\nSingle Files (*.qvs)\n.qvs\nSingle.Document\nSingle", [] { return new CTestDoc; },
        CDocTemplate::FrameFactory()));
}

// Counts the "aspect.closing" notifications of a document.
struct CClosingCounter {
    explicit CClosingCounter(CBaseDoc& document) { document.ClosingSubject::attach(AspectClosing, &observer); }
    void Count() { ++count; }
    int count = 0;
    // Refers to this very object, so a counter has to stay where it was made while it is attached.
    xstl::mem_cmd_ref_t<void, CClosingCounter> observer{*this, &CClosingCounter::Count};
};

class FrameworkTest : public shelltest::ShellTest {
protected:
    FrameworkTest()
    {
        // Set before InitInstance so that the application starts without reopening a workspace,
        // and each test begins with no documents.
        Orvik::Profile::CProfile().IntegerSet("Settings", "Load Last Workspace", 0);
        EXPECT_TRUE(application.InitInstance());
    }
    ~FrameworkTest() override
    {
        // The hooks are static and outlive the fixture; one left set would make the next test's
        // saves or loads throw.
        CTestDoc::storeHook = nullptr;
        CTestDoc::loadHook = nullptr;
    }

    QString Path(const QString& name) const { return folder.path() + "/" + name; }

    // Null both when the open fails and when the document is of another kind.
    CTestDoc* Open(const QString& path) { return dynamic_cast<CTestDoc*>(application.OpenDocumentFile(path)); }

    // Makes a new document, gives it a number and writes it under the test folder. The result is
    // open, named and unmodified, the state from which most tests here start.
    CTestDoc* SavedNew(const QString& name, std::int32_t number)
    {
        auto* document = dynamic_cast<CTestDoc*>(application.DocTemplatesGet()[0]->OpenDocumentFile(QString()));
        document->number = number;
        EXPECT_TRUE(document->OnSaveDocument(Path(name)));
        // Saving to a path does not by itself give the document that name, so it is set here;
        // later saves and searches by path rely on it.
        document->PathNameSet(Path(name));
        return document;
    }

    // The order of this list fixes the template indexes 0 and 1 used throughout.
    CApplication application{QStringList(), {{&AddTestTemplate}, {&AddSingleTemplate}}};
};

TEST_F(FrameworkTest, FilesBeginWithThePlacementAndReopeningActivates)
{
    // Four different bytes, so the file shows their order: the lowest, 4, comes first.
    CTestDoc* document = SavedNew("a.qvt", 0x01020304);
    Placement placement;
    placement.show = Placement::Maximised;
    placement.left = 10, placement.top = 20, placement.right = 300, placement.bottom = 200;
    document->PlacementSet(placement);
    EXPECT_TRUE(document->IsModified());
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_FALSE(document->IsModified());

    const std::string bytes = qvtest::FileContents(Path("a.qvt").toStdString());
    // The placement takes 44 bytes and begins with that size. Then come the flags 0, show 3 for
    // maximised, sixteen 0xFF bytes for four values of -1, and the rectangle, where 44, 1 is 44 +
    // 256 = 300. The number fills the last four of the 48 bytes.
    const unsigned char expected[] = {44,   0,    0,    0,    0,    0,    0,    0,    3,    0,    0,    0,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 10,   0,    0,    0,    20,   0,    0,    0,
                                      44,   1,    0,    0,    200,  0,    0,    0,    4,    3,    2,    1};
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected), sizeof expected));

    // The path is spelled differently on purpose: open documents must be matched by the file meant
    // and not by the text of the path.
    EXPECT_EQ(Open(folder.path() + "/./a.qvt"), document) << "the open document, not a second one";
    EXPECT_EQ(application.DocTemplatesGet()[0]->DocumentsGet().size(), 1u);
    EXPECT_EQ(application.MainFrameGet()->MdiAreaGet()->activeSubWindow(), document->FramesGet().front());

    // Closed first, so that the next open has to read the file and cannot merely activate the
    // document already there.
    document->OnCloseDocument();
    CTestDoc* reopened = Open(Path("a.qvt"));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->number, 0x01020304);
    EXPECT_EQ(reopened->PlacementGet(), placement);
    EXPECT_EQ(application.RecentFilesGet().FilesGet().value(0), Path("a.qvt"));
}

TEST(Placement, RestoreRule)
{
    // The area covers 0 to 799 across and 0 to 599 down. A placement applies when its top-left or
    // bottom-right corner lies inside, so a corner at 800, 600 is outside, and a window larger
    // than the area on every side does not apply.
    const QRect area(0, 0, 800, 600);
    struct Case {
        std::int32_t left, top, right, bottom;
        bool applies;
    };
    const Case cases[] = {
        {-100, -100, 100, 100, true}, // bottom-right inside
        {700, 500, 900, 700, true},   // top-left inside
        {-300, -300, -100, -100, false}, {900, 700, 1000, 800, false},
        {-1, -1, -1, -1, false},       // made by the new-document routine
        {700, 500, 800, 600, true},    // top-left inside, bottom-right on the excluded edges
        {-100, -100, 800, 600, false}, // bottom-right on the excluded edges
    };
    for (const Case& c : cases) {
        Placement placement;
        placement.left = c.left, placement.top = c.top, placement.right = c.right, placement.bottom = c.bottom;
        EXPECT_EQ(placement.Applies(area), c.applies) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    }
}

TEST_F(FrameworkTest, AFailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    CTestDoc* document = SavedNew("keep.qvt", 5);
    const std::string before = qvtest::FileContents(Path("keep.qvt").toStdString());
    // The new number differs from the saved 5, so an unwanted write would show in the file bytes.
    document->number = 6;
    document->SetModifiedFlag();

    // Thrown after the placement has been stored, so the old file has to survive a save that stops
    // partway.
    CTestDoc::storeHook = [] { throw std::runtime_error("disk gone"); };
    ui->Answer(Orvik::Ui::Button::Ok);
    EXPECT_FALSE(document->OnSaveDocument(Path("keep.qvt")));
    EXPECT_EQ(ui->BoxTexts(), QStringList{"Serialize Exception: disk gone"});
    EXPECT_EQ(ui->Requests().back().box.icon, Orvik::Ui::Icon::Stop) << "a failure, not a warning";
    EXPECT_EQ(qvtest::FileContents(Path("keep.qvt").toStdString()), before);
    EXPECT_TRUE(document->IsModified());

    // Under a regular file nothing can be created (permissions would not stop root).
    CTestDoc::storeHook = nullptr;
    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok);
    // keep.qvt is a file and cannot serve as a folder, so this time the save fails on creating its
    // target and not in Store.
    EXPECT_FALSE(document->OnSaveDocument(Path("keep.qvt/x.qvt")));
    EXPECT_TRUE(ui->BoxTexts().value(0).startsWith("Serialize Exception: ")) << ui->BoxTexts().value(0).toStdString();
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(ui->Failures().isEmpty());
}

TEST_F(FrameworkTest, ACloseWhoseSaveFailsKeepsTheDocumentOpenUntilTheUserGivesItUp)
{
    CTestDoc* document = SavedNew("close.qvt", 5);
    const std::string before = qvtest::FileContents(Path("close.qvt").toStdString());
    CBaseFrame* frame = document->FramesGet().front();
    // Tells a document that merely failed to close from one that is really going: the notification
    // must come once, and only for a real close.
    CClosingCounter closings(*document);
    document->number = 6;
    document->SetModifiedFlag();
    CTestDoc::storeHook = [] { throw std::runtime_error("disk full"); };

    // Only one answer is queued, because the first failed save just reports the failure and leaves
    // the document open without a question.
    ui->Answer(Orvik::Ui::Button::Ok);
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(ui->BoxTexts(), QStringList{"Serialize Exception: disk full"});
    ASSERT_EQ(application.DocTemplatesGet()[0]->DocumentsGet().size(), 1u) << "still open";
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(closings.count, 0);
    EXPECT_EQ(qvtest::FileContents(Path("close.qvt").toStdString()), before);

    // Closing again asks; No keeps it, Yes gives the changes up.
    const QString question = "The document could not be saved. Close it anyway and lose the changes?";
    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok).Answer(Orvik::Ui::Button::No);
    // Exit takes the same path as closing the frame. The earlier failure is remembered, so this
    // attempt asks, and No makes the whole call return false.
    EXPECT_FALSE(application.SaveAllModified()) << "program exit waits for the answer";
    EXPECT_EQ(ui->BoxTexts(), (QStringList{"Serialize Exception: disk full", question}));
    ASSERT_EQ(application.DocTemplatesGet()[0]->DocumentsGet().size(), 1u);
    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok).Answer(Orvik::Ui::Button::Yes);
    // False although the document does close: the document removes its frames itself, so the
    // return value does not tell the outcome. Use neither frame nor document after this.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(ui->BoxTexts().value(1), question);
    EXPECT_EQ(closings.count, 1);
    EXPECT_TRUE(application.DocTemplatesGet()[0]->DocumentsGet().empty());
    // Giving the changes up leaves the file with the number 5 from the first save.
    EXPECT_EQ(qvtest::FileContents(Path("close.qvt").toStdString()), before);

    // A save that works again clears the question; a cancelled path chooser closes.
    CTestDoc::storeHook = nullptr;
    auto* fresh = dynamic_cast<CTestDoc*>(application.DocTemplatesGet()[0]->OpenDocumentFile(QString()));
    ui->Clear();
    // A document without a name asks for a path when it is saved; the empty string plays a user
    // who cancels that chooser.
    ui->File(QString());
    EXPECT_FALSE(fresh->FramesGet().front()->close());
    EXPECT_TRUE(application.DocTemplatesGet()[0]->DocumentsGet().empty());
    EXPECT_TRUE(ui->Failures().isEmpty());
}

TEST_F(FrameworkTest, ALoadThatFailsOpensNothing)
{
    // The file must exist and its document be closed, or opening would activate the document and
    // the load hook would never run.
    SavedNew("load.qvt", 1)->OnCloseDocument();
    struct Case {
        std::function<void()> hook;
        QString text;
    };
    // Each refusal is one box that names the file.
    const QString file = "\n" + Path("load.qvt");
    // The thrown value selects the text. 7 matches none of the named errors and gets the general
    // message, and an ordinary exception has its own text put after the file name.
    const Case cases[] = {
        {[] { throw CBaseDoc::LogManager; },
         "Current qvl does not match current qvc.  Please open a matching qvl or create a new log manager." + file},
        {[] { throw CBaseDoc::InputMonitor; },
         "Current qvi does not match current qvc.  Please open a matching qvi or create a new input monitor." + file},
        {[] { throw CBaseDoc::Workspace; },
         "Current qvw does not match current qvc.  Please click OK to open a matching qvw or create a new workspace." +
             file},
        {[] { throw static_cast<CBaseDoc::LoadError>(7); }, "Unknown error trying to load document" + file},
        {[] { throw std::runtime_error("bad record"); }, "Serialize Exception: " + Path("load.qvt") + ": bad record"},
        // The document told the user itself; the framework reports the failed load.
        {[] { throw CBaseDoc::FailureShown(); }, "Unexpected file format." + file},
    };
    for (const Case& c : cases) {
        ui->Clear();
        CTestDoc::loadHook = c.hook;
        ui->Answer(Orvik::Ui::Button::Ok);
        EXPECT_EQ(Open(Path("load.qvt")), nullptr);
        // Comparing the whole list also proves that no second box follows, which matters most for
        // FailureShown.
        EXPECT_EQ(ui->BoxTexts(), QStringList{c.text});
        EXPECT_TRUE(ui->Failures().isEmpty());
        EXPECT_TRUE(application.DocTemplatesGet()[0]->DocumentsGet().empty());
    }
    // A file too short for its record or its placement is refused the same
    // way, in words the user can act on.
    CTestDoc::loadHook = nullptr;
    // A whole file has 48 bytes. 46 keeps the placement but cuts the number, 10 cuts the
    // placement, and 0 leaves nothing. The sizes must fall, because resizing upwards would fill
    // the file again.
    for (const int size : {46, 10, 0}) {
        QFile::resize(Path("load.qvt"), size);
        ui->Clear();
        ui->Answer(Orvik::Ui::Button::Ok);
        EXPECT_EQ(Open(Path("load.qvt")), nullptr) << size;
        EXPECT_EQ(ui->BoxTexts(), QStringList{"Serialize Exception: " + Path("load.qvt") + ": the data ends early"})
            << size;
    }
}

TEST_F(FrameworkTest, FileNewGivesANameWithoutExtensionTheChosenKinds)
{
    // A name without an extension takes that of the chosen filter, or of the first kind when none
    // is chosen. An extension that was typed wins: named.qvs stays a .qvs under the first filter.
    const struct {
        QString typed;
        QString filter; // empty: the chooser's first
        QString made;
    } cases[] = {
        {Path("plain"), QString(), Path("plain.qvt")},
        {Path("single"), "Single Files (*.qvs)", Path("single.qvs")},
        {Path("named.qvs"), QString(), Path("named.qvs")},
    };
    for (const auto& c : cases) {
        ui->Clear();
        ui->File(c.typed, c.filter);
        application.OnFileNew();
        EXPECT_TRUE(QFile::exists(c.made)) << c.made.toStdString();
        CBaseDoc* made = nullptr;
        // All templates are searched, since the extension decides which of them owns the new
        // document.
        for (CDocTemplate* docTemplate : application.DocTemplatesGet())
            for (CBaseDoc* document : docTemplate->DocumentsGet())
                if (document->PathNameGet() == c.made) made = document;
        EXPECT_NE(made, nullptr) << c.made.toStdString();
        EXPECT_TRUE(ui->Failures().isEmpty()) << ui->Failures().join("|").toStdString();
    }
}

TEST_F(FrameworkTest, NewDocumentsAskBeforeOverwritingAndAreGoneWhenTheFirstSaveFails)
{
    // Leaves a file on disk with no open document, so the overwrite question depends on the file
    // alone.
    SavedNew("exists.qvt", 1)->OnCloseDocument();
    ui->Dialog([this](QDialog& dialog) {
          auto& create = dynamic_cast<CDocCreateDialog&>(dialog);
          EXPECT_EQ(create.ExtensionLabel()->text(), ".qvt");
          // Ok stays disabled until a location and a title are both given.
          EXPECT_FALSE(create.OkButton()->isEnabled());
          create.LocationEdit()->setText(folder.path());
          create.TitleEdit()->setText("exists");
          EXPECT_TRUE(create.OkButton()->isEnabled());
          create.accept(); // answered No: the dialog stays
          // The refused accept returns with the dialog still running, so its result has not
          // changed and another title can be tried.
          EXPECT_EQ(create.result(), QDialog::Rejected);
          EXPECT_TRUE(create.isVisible());
          create.TitleEdit()->setText("fresh");
          // No file of this name exists, so the dialog closes without another question.
          create.accept();
      }).Answer(Orvik::Ui::Button::No);
    CBaseDoc* created = CBaseDoc::DocumentCreate(".qvt", false);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(ui->BoxTexts(), QStringList{"The file " + Path("exists.qvt") + " already exists.  Ok to overwrite?"});
    EXPECT_EQ(created->PathNameGet(), Path("fresh.qvt"));
    EXPECT_TRUE(QFile::exists(Path("fresh.qvt")));
    // A new document stores -1 on its edges, a rectangle that the restore rule rejects, so no
    // position is forced on its window.
    EXPECT_EQ(created->PlacementGet().left, -1);
    EXPECT_EQ(created->PlacementGet().bottom, -1);

    // A location under a regular file: the first save fails, nothing is left.
    ui->Clear();
    ui->Dialog([this](QDialog& dialog) {
          auto& create = dynamic_cast<CDocCreateDialog&>(dialog);
          // The location is an existing file, so the dialog accepts the name but the first save
          // cannot create anything below it.
          create.LocationEdit()->setText(Path("exists.qvt"));
          create.TitleEdit()->setText("inside");
          create.accept();
      }).Answer(Orvik::Ui::Button::Ok);
    EXPECT_EQ(CBaseDoc::DocumentCreate(".qvt", false), nullptr);
    EXPECT_TRUE(ui->BoxTexts().value(0).startsWith("Serialize Exception: "));
    // The one document left is fresh.qvt; the document whose save failed has been removed again.
    EXPECT_EQ(application.DocTemplatesGet()[0]->DocumentsGet().size(), 1u);
    EXPECT_FALSE(application.RecentFilesGet().FilesGet().contains(Path("exists.qvt/inside.qvt")));

    ui->Clear();
    ui->Answer(Orvik::Ui::Button::Ok);
    // No template is registered for this extension, so the call ends with a box before any dialog
    // is shown.
    EXPECT_EQ(CBaseDoc::DocumentCreate(".qvx", false), nullptr);
    EXPECT_EQ(ui->BoxTexts(), QStringList{"Invalid document found."});
}

TEST_F(FrameworkTest, TheSingleDocumentTemplateClosesItsDocumentFirst)
{
    CDocTemplate* single = application.DocTemplatesGet()[1];
    CBaseDoc* first = single->OpenDocumentFile(QString());
    // Saved and named so that the first document can be told apart from the one that replaces it.
    ASSERT_TRUE(first->OnSaveDocument(Path("one.qvs")));
    first->PathNameSet(Path("one.qvs"));
    ASSERT_NE(single->OpenDocumentFile(QString()), nullptr);
    EXPECT_EQ(single->DocumentsGet().size(), 1u);
    // Compared by path because a new document could be given the address of the deleted one. first
    // must not be used any more.
    EXPECT_NE(single->DocumentsGet()[0]->PathNameGet(), Path("one.qvs"));
}

// Records which hook ran with which cell.
class CRecordingReport : public CBaseReportView {
public:
    QStringList calls;
    bool acceptEdit = true;
    // Returned from ColumnClick: true tells the view that the hook has dealt with the click, so
    // the view leaves the rows alone.
    bool ownSort = false;
    void ItemCheckToggle(const ReportItem& item) override { calls << Name("toggle", item); }
    void ItemClick(const ReportItem& item) override { calls << Name("click", item); }
    void ItemDoubleClick(const ReportItem& item) override { calls << Name("double", item); }
    void ItemRightClick(const ReportItem& item) override { calls << Name("right", item); }
    bool ColumnClick(int column) override
    {
        calls << QStringLiteral("column %1").arg(column);
        return ownSort;
    }
    bool ItemEditEnd(const ReportItem& item) override
    {
        calls << Name("edit", item);
        return acceptEdit;
    }
    static QString Name(const char* hook, const ReportItem& item)
    {
        // Gives for example "toggle 0,0 on b0", or "click 1,1 - a1" for a cell without a check
        // box. The cell text is put in last, so a percent sign followed by a digit in it is not
        // taken for a place to fill.
        return QStringLiteral("%1 %2,%3 %4 %5")
            .arg(QLatin1String(hook))
            .arg(item.row)
            .arg(item.column)
            .arg(item.hasCheck ? (item.checked ? "on" : "off") : "-")
            .arg(item.text);
    }
};

TEST_F(FrameworkTest, TheReportViewDrivesItsHooks)
{
    CRecordingReport report;
    report.setColumnCount(2);
    report.setRowCount(2);
    for (int row = 0; row < 2; ++row) {
        auto* check = new QTableWidgetItem(QStringLiteral("b%1").arg(row));
        // Only column 0 gets a check state; the cells of column 1 have none and are recorded with
        // "-".
        check->setFlags(check->flags() | Qt::ItemIsUserCheckable);
        check->setCheckState(Qt::Unchecked);
        report.setItem(row, 0, check);
        report.setItem(row, 1, new QTableWidgetItem(QStringLiteral("a%1").arg(row)));
    }
    report.resize(400, 200);
    // Shown before the cell rectangles are read, so that they match the layout the simulated
    // clicks will hit.
    report.show();
    QWidget* viewport = report.viewport();
    const QRect checkCell = report.visualRect(report.model()->index(0, 0));
    const QRect textCell = report.visualRect(report.model()->index(1, 1));
    const QPoint checkBox(checkCell.left() + 10, checkCell.center().y()); // the indicator sits at the left

    struct Case {
        std::function<void()> action;
        QString call;
    };
    // The order matters: the first click turns the box on, the second turns it off, and the third
    // expects to find it off. That third click lands 40 pixels right of the centre, on the text,
    // and must not toggle.
    const Case cases[] = {
        {[&] { QTest::mouseClick(viewport, Qt::LeftButton, {}, checkBox); }, "toggle 0,0 on b0"},
        {[&] { QTest::mouseClick(viewport, Qt::LeftButton, {}, checkBox); }, "toggle 0,0 off b0"},
        {[&] { QTest::mouseClick(viewport, Qt::LeftButton, {}, checkCell.center() + QPoint(40, 0)); },
         "click 0,0 off b0"},
        {[&] { QTest::mouseClick(viewport, Qt::LeftButton, {}, textCell.center()); }, "click 1,1 - a1"},
        {[&] { QTest::mouseClick(viewport, Qt::RightButton, {}, textCell.center()); }, "right 1,1 - a1"},
        {[&] { QTest::mouseDClick(viewport, Qt::LeftButton, {}, textCell.center()); }, "double 1,1 - a1"},
    };
    for (const Case& c : cases) {
        report.calls.clear();
        c.action();
        // Looks for the call among those recorded, since one gesture may run more than one hook.
        EXPECT_TRUE(report.calls.contains(c.call))
            << c.call.toStdString() << " in " << report.calls.join(" | ").toStdString();
    }

    // Header clicks: the view sorts unless the hook takes over.
    report.item(0, 1)->setText("z");
    report.calls.clear();
    report.ownSort = true;
    // The header's signal is sent directly, so the result does not depend on where the header is
    // drawn.
    emit report.horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(report.calls, QStringList{"column 1"});
    EXPECT_EQ(report.item(0, 1)->text(), "z");
    report.ownSort = false;
    emit report.horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(report.item(0, 1)->text(), "a1");

    // In-place edits reach the cell only when the hook accepts them.
    for (bool accept : {false, true}) {
        report.acceptEdit = accept;
        report.calls.clear();
        // After the sort this cell holds "z". The refused edit comes first, so the cell still has
        // that text to fall back to; the accepted one then replaces it.
        const QString before = report.item(1, 1)->text();
        report.setCurrentItem(report.item(1, 1));
        report.editItem(report.item(1, 1));
        auto* editor = report.findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText("typed");
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt handles the Return key in an editor through the event loop, so the hook runs a little
        // later; the wait ends as soon as the call is recorded.
        EXPECT_TRUE(QTest::qWaitFor([&] { return report.calls.value(0) == QString("edit 1,1 - typed"); }, 10000));
        EXPECT_EQ(report.calls.value(0), QString("edit 1,1 - typed"));
        EXPECT_EQ(report.item(1, 1)->text(), accept ? QString("typed") : before);
    }
}

} // namespace

namespace {

// An open workspace holding the documents the test names.
class CStubWorkspace : public IWorkspace {
public:
    // Registers itself for its lifetime and clears the pointer on destruction, so the framework
    // never holds a dead stub. Only one may exist at a time.
    CStubWorkspace() { WorkspaceSet(this); }
    ~CStubWorkspace() override { WorkspaceSet(nullptr); }
    // Membership is this set alone, so a test can take a document out of the workspace by clearing
    // members.
    bool DocumentContains(const CBaseDoc* document) const override { return members.contains(document); }
    void DocumentInsert(CBaseDoc* document, bool) override { members.insert(document); }
    void LogsDeactivate() override {}
    CBaseDoc& DocumentGet() override { return self; }
    void HardwareSettingsNameSet(const QString&) override {}
    void CalibrationNameSet(const QString&) override {}

    CBaseDoc self;
    std::set<const CBaseDoc*> members;
};

TEST_F(FrameworkTest, MembersOfTheWorkspaceOnlyHideAndMovesMarkDocumentsModified)
{
    CTestDoc* document = SavedNew("member.qvt", 1);
    CBaseFrame* frame = document->FramesGet().front();
    EXPECT_FALSE(document->IsModified());
    // Moving the frame writes the new position into the document's placement, and that is what
    // marks the document modified.
    frame->move(frame->pos() + QPoint(15, 10));
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->PlacementGet().left, frame->geometry().left());

    CStubWorkspace workspace;
    EXPECT_TRUE(document->AddToWorkspaceEnabled());
    // Reaches the stub through WorkspaceGet and DocumentInsert; as a member the document can no
    // longer be added.
    document->OnAddToWorkspace();
    EXPECT_FALSE(document->AddToWorkspaceEnabled());
    // Maximised first, because hiding must also bring the frame back to normal size, as checked
    // below.
    frame->showMaximized();
    // Command texts change only when they are updated. For a member the close command reads
    // "Hide", since closing its frame only hides it.
    application.MainFrameGet()->CommandsUpdate();
    EXPECT_EQ(application.MainFrameGet()->CommandGet(Command::FileClose)->text(), "&Hide\tCtrl+F4");
    EXPECT_FALSE(frame->close());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(application.DocTemplatesGet()[0]->DocumentsGet().size(), 1u) << "hidden, still open";

    // Outside the workspace a close saves (modified or not) and closes.
    workspace.members.clear();
    CClosingCounter closings(*document);
    // The flag is not set for this change; the 77 read back from the file at the end shows that
    // the close wrote it anyway.
    document->number = 77;
    frame->show();
    EXPECT_FALSE(frame->close()) << "the document closes its frames itself";
    EXPECT_EQ(closings.count, 1);
    EXPECT_TRUE(application.DocTemplatesGet()[0]->DocumentsGet().empty());
    EXPECT_EQ(Open(Path("member.qvt"))->number, 77);
}

} // namespace

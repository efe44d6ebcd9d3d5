#include <QLineEdit>
#include <QTest>

#include "Shell/Dialogs.h"

#include "AdminFixture.h"
#include "config/FilePrefix.h"
#include "config/Scramble.h"

namespace {

using namespace admintest;

class AdminDocTest : public AdminTest {
protected:
    /// A file whose plain bytes (prefix and body of the bench) `damage`
    /// changes before they are scrambled.
    std::string Damaged(const std::string& name, const std::function<void(std::string&)>& damage)
    {
        // Four zero bytes stand in for the prefix, so the body starts at index 4, and that is the
        // byte the version cases change.
        std::string bytes = std::string(4, '\0') + ConfigSamples::Body(Bench());
        damage(bytes);
        Orvik::Config::Scramble(bytes.data(), bytes.size());
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the path is returned.
        std::ofstream(PathGet(name), std::ios::binary) << bytes;
        return PathGet(name);
    }

    static std::string Unscrambled(std::string bytes)
    {
        Orvik::Config::Unscramble(bytes.data(), bytes.size());
        return bytes;
    }
};

TEST_F(AdminDocTest, ANewDocumentSavedReopensEmpty)
{
    // The handler plays the user in the create dialog. The cast to a reference throws if a
    // different dialog appears, so a wrong dialog cannot pass unnoticed.
    ui->Dialog([this](QDialog& dialog) {
        auto& create = dynamic_cast<CDocCreateDialog&>(dialog);
        create.LocationEdit()->setText(folder.path());
        create.TitleEdit()->setText("empty");
        create.accept();
    });
    CAdminDoc* created = CAdminDoc::Create(false);
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(created->IsModified());
    const std::string path = PathGet("empty.qvc");
    EXPECT_EQ(created->PathNameGet().toStdString(), path);
    created->OnCloseDocument();

    CAdminDoc* document = Open(path);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->ConfigurationGet().hardware.empty());
    EXPECT_TRUE(document->ConfigurationGet().inputs.empty());
    EXPECT_TRUE(document->ConfigurationGet().outputs.empty());
    // Reads the saved file directly, without the document, to show that the document's own loading
    // is not what makes it readable.
    EXPECT_EQ(Orvik::Config::CManager(path).hardware.size(), 0u) << "the engine's reader takes it too";
    EXPECT_TRUE(ui->Failures().isEmpty());
}

TEST_F(AdminDocTest, SavesReadBackEqualWithAFreshPrefixEachTime)
{
    const Orvik::Config::CManager full = ConfigSamples::Full();
    CAdminDoc* document = Open(Written("full.qvc", full));
    ASSERT_NE(document, nullptr);
    ASSERT_NE(FrameOf(document), nullptr);
    EXPECT_FALSE(document->IsModified());

    ASSERT_TRUE(document->OnSaveDocument(QString::fromStdString(PathGet("one.qvc"))));
    ASSERT_TRUE(document->OnSaveDocument(QString::fromStdString(PathGet("two.qvc"))));
    const std::string one = qvtest::FileContents(PathGet("one.qvc"));
    const std::string two = qvtest::FileContents(PathGet("two.qvc"));
    const Orvik::Config::CManager reread(PathGet("one.qvc"));
    // Compares bodies without prefixes, so two configurations count as equal when they serialize
    // to the same bytes.
    EXPECT_EQ(ConfigSamples::Body(reread), ConfigSamples::Body(full));
    EXPECT_EQ(reread.inputs[2].name, full.inputs[2].name);
    EXPECT_EQ(reread.polynomials.size(), 1u);

    // The same body behind a prefix below 32768.
    const std::string plainOne = Unscrambled(one);
    // Both files have to be unscrambled before they can be compared from byte 4 on, behind the
    // prefix.
    const std::string plainTwo = Unscrambled(two);
    EXPECT_EQ(plainOne.substr(4), ConfigSamples::Body(full));
    EXPECT_EQ(plainTwo.substr(4), plainOne.substr(4));
    for (const std::string& plain : {plainOne, plainTwo})
        EXPECT_EQ(plain[2] | plain[3], 0) << "prefix below 32768";
    // The prefix has its low byte first. With bytes 2 and 3 zero it is below 65536, and byte 1
    // below 0x80 halves that: 32767 is FF 7F and passes, 32768 is 00 80 and fails.
    EXPECT_LT(static_cast<unsigned char>(plainOne[1]), 0x80u);
}

TEST_F(AdminDocTest, FilesThatCannotBeReadAreNotOpenedAndStayAsTheyWere)
{
    struct Case {
        const char* what;
        std::function<std::string()> file;
        QString text;
    };
    // The damage is done to the plain bytes, so each file still unscrambles properly and fails on
    // the one thing changed: the version, the last byte or the length. The folder fails before any
    // reading.
    const Case cases[] = {
        {"version 19", [this] { return Damaged("v19.qvc", [](std::string& b) { b[4] = 19; }); },
         "This qvc format is no longer used. The file was not opened."},
        {"version 21", [this] { return Damaged("v21.qvc", [](std::string& b) { b[4] = 21; }); },
         "Error 203. The file was not opened."},
        {"wrong count", [this] { return Damaged("count.qvc", [](std::string& b) { ++b.back(); }); },
         "Error 204. The file was not opened."},
        {"cut body", [this] { return Damaged("cut.qvc", [](std::string& b) { b.resize(b.size() / 2); }); },
         "I/O error: "},
        {"three bytes", [this] { return Damaged("short.qvc", [](std::string& b) { b.resize(3); }); },
         "I/O error: File too short"},
        {"a folder",
         [this] {
             std::filesystem::create_directory(PathGet("folder.qvc"));
             return PathGet("folder.qvc");
         },
         "I/O error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->Clear();
        // The file is made here, by the call, and its contents are noted before the attempt to
        // open it.
        const std::string path = c.file();
        const bool folder = std::filesystem::is_directory(path);
        const std::string before = folder ? std::string() : qvtest::FileContents(path);
        // Two answers are ready, so a second box would not leave the test waiting; the first box
        // is the one whose text is compared.
        ui->Answer(Orvik::Ui::Button::Ok).Answer(Orvik::Ui::Button::Ok);
        EXPECT_EQ(Open(path), nullptr);
        const QStringList boxes = ui->BoxTexts();
        ASSERT_FALSE(boxes.isEmpty());
        // Just the start is compared, because the rest may be a message of the system or of the
        // library.
        EXPECT_TRUE(boxes[0].startsWith(c.text)) << boxes[0].toStdString();
        EXPECT_FALSE(boxes.join('|').contains("Serialize Exception"));
        // A refused file must leave neither a document nor an empty window behind.
        EXPECT_EQ(DocumentCount(), 0u);
        EXPECT_TRUE(application.MainFrameGet()->MdiAreaGet()->subWindowList().isEmpty());
        if (!folder) {
            EXPECT_EQ(qvtest::FileContents(path), before);
        }
    }
    ui->Clear();
    EXPECT_NE(Open(Written("good.qvc", Bench())), nullptr) << "the program goes on";
    EXPECT_TRUE(ui->Failures().isEmpty());
}

TEST_F(AdminDocTest, AFailedSaveIsToldOnceAndKeepsFileAndChanges)
{
    const std::string path = Written("big.qvc", Bench());
    const std::string before = qvtest::FileContents(path);
    CAdminDoc* document = Open(path);
    ASSERT_NE(document, nullptr);
    // More coefficients than the file's 16-bit count holds.
    document->ConfigurationGet().inputs[0].calibration.segments[0].second.resize(65536, 1.0);
    // The configuration was changed behind the document's back, so the change has to be marked by
    // hand. The list now has 65536 coefficients, one more than the 65535 a 16-bit count can hold.
    document->SetModifiedFlag();

    ui->Answer(Orvik::Ui::Button::Ok);
    EXPECT_FALSE(document->OnSaveDocument(QString::fromStdString(path)));
    ASSERT_EQ(ui->BoxTexts().size(), 1);
    EXPECT_TRUE(ui->BoxTexts()[0].startsWith("I/O error when saving configuration: "))
        << ui->BoxTexts()[0].toStdString();
    EXPECT_TRUE(ui->BoxTexts()[0].endsWith("\nFile not saved."));
    // The old contents must survive the failed save byte for byte, and the document must still
    // count as changed, or closing it would lose the edit silently.
    EXPECT_EQ(qvtest::FileContents(path), before);
    EXPECT_TRUE(document->IsModified());

    // Closing it tries the save again and keeps the frame open.
    ui->Clear();
    // The save made on closing fails again and shows its box, which needs an answer of its own.
    ui->Answer(Orvik::Ui::Button::Ok);
    CAdminFrame* frame = FrameOf(document);
    frame->close();
    EXPECT_EQ(DocumentCount(), 1u);
    EXPECT_EQ(document->FramesGet().size(), 1u);
    EXPECT_EQ(qvtest::FileContents(path), before);
    EXPECT_TRUE(ui->Failures().isEmpty());
}

TEST_F(AdminDocTest, TheFrameSplitsFormAndTreeAndItsMovesChangeNothing)
{
    CAdminDoc* document = Open(Written("bench.qvc", Bench()));
    CAdminFrame* frame = FrameOf(document);
    ASSERT_NE(frame, nullptr);
    EXPECT_GT(frame->width(), 0) << "no stored placement shrinks it";
    EXPECT_GT(frame->height(), 0);
    EXPECT_EQ(frame->SplitterGet()->count(), 2);
    EXPECT_EQ(frame->SplitterGet()->widget(0), frame->FormViewGet());
    EXPECT_EQ(frame->SplitterGet()->widget(1), frame->TreeViewGet());
    EXPECT_EQ(frame->TreeViewGet()->topLevelItemCount(), 1);
    EXPECT_EQ(frame->TreeViewGet()->topLevelItem(0)->text(0), "Devices");
    // The path goes from the root to its first device and to that device's second child, so
    // expansion is tested two levels below the root.
    EXPECT_TRUE(frame->TreeViewGet()->topLevelItem(0)->child(0)->child(1)->isExpanded());

    // Both a move and a resize are made, as each has its own event handler in the frame and either
    // could mark the document as changed.
    frame->move(frame->pos() + QPoint(20, 10));
    frame->resize(frame->size() + QSize(30, 30));
    EXPECT_FALSE(document->IsModified());
}

} // namespace

/*
 * Runs the whole program against configuration files, once as the standard program and otherwise
 * with the editor. The editor tests write a bench configuration to disk, open it through the
 * application and act on the tree by menu, mouse and keyboard, then compare the tree's nodes with
 * the document behind it. Dialogs and boxes are answered by the fixture's ui object, so each
 * answer has to be registered before the action that asks for it. Tests of edits also check the
 * document's modified flag.
 */
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "Admin/ConfigDialogWidgets.h"
#include "AdminFixture.h"

namespace {

using namespace admintest;

class StandardProgramTest : public AdminTest {
protected:
    StandardProgramTest() : AdminTest(false) {}
};

TEST_F(StandardProgramTest, OffersNoConfigurationDocuments)
{
    for (CDocTemplate* docTemplate : application.DocTemplatesGet())
        EXPECT_NE(docTemplate->DocStringGet(CDocTemplate::FilterExt), ".qvc");
    EXPECT_EQ(application.MainFrameGet()->windowTitle(), "Quorvane Monitor");
    // The answer, an empty file name, is in place before OnFileOpen asks; what matters is the
    // request it leaves behind, whose filter is checked.
    ui->File(QString());
    application.OnFileOpen();
    // Ends the test here if no request was recorded, since back() on an empty list is undefined.
    ASSERT_FALSE(ui->Requests().empty());
    EXPECT_FALSE(ui->Requests().back().file.filter.contains("qvc"));
    // Brings the commands up to date, so that the visibility read next belongs to the current
    // state.
    application.MainFrameGet()->CommandsUpdate();
    EXPECT_FALSE(application.MainFrameGet()->CommandGet(Command::NewHardware)->isVisible());
}

class AdminProgramTest : public AdminTest {
protected:
    // Opens the bench and returns its tree, or null when no editor frame came up. The window is
    // shown, given a generous size and waited for, because the mouse tests need real item
    // positions in the viewport.
    CAdminTreeView* OpenBench()
    {
        CAdminFrame* frame = FrameOf(Open(Written("bench.qvc", Bench())));
        if (frame == nullptr) return nullptr;
        application.MainFrameGet()->resize(900, 900);
        application.MainFrameGet()->show();
        frame->resize(600, 800);
        application.MainFrameGet()->MdiAreaGet()->setActiveSubWindow(frame);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(application.MainFrameGet()));
        return frame->TreeViewGet();
    }

    /// Right-clicks the node's item and chooses the popup's action `id`
    /// (0: none); the texts the popup offered.
    QStringList RightClick(CAdminTreeView& tree, std::uint16_t kind, std::uint16_t number, int id)
    {
        QTreeWidgetItem* item = tree.ItemGet(tree.TreeGet().NodeFind(kind, number));
        // An item scrolled out of view has its rectangle outside the viewport, and a click there
        // would miss it.
        tree.scrollToItem(item);
        QStringList offered;
        // Stands in for running the popup, which would otherwise wait for a user. It collects the
        // texts into a local of this call, so it must not be run after RightClick has returned;
        // the next call sets a new one. Where no popup is run, the list stays empty.
        tree.PopupRunSet([&offered, id](QMenu& menu, const QPoint&) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* action : menu.actions()) {
                offered << action->text();
                // Data that is missing or no number reads as 0, so passing 0 for "none" relies on
                // the popup's actions carrying ids other than 0.
                if (action->data().toInt() == id) chosen = action;
            }
            return chosen;
        });
        // visualItemRect gives viewport coordinates, so the event goes to the viewport and not to
        // the tree. sendEvent delivers it at once, which means the popup has been answered when
        // the texts are returned.
        const QPoint position = tree.visualItemRect(item).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, tree.viewport()->mapToGlobal(position));
        QCoreApplication::sendEvent(tree.viewport(), &event);
        return offered;
    }
};

TEST_F(AdminProgramTest, OpensConfigurationsIntoTheEditor)
{
    CMainFrame& main = *application.MainFrameGet();
    EXPECT_EQ(main.windowTitle(), "Quorvane Monitor - Administrator Version");
    ASSERT_EQ(application.DocTemplatesGet().size(), 1u);
    EXPECT_EQ(application.DocTemplatesGet()[0]->DocStringGet(CDocTemplate::FilterName),
              "QVM Configuration Files (*.qvc)");

    CAdminTreeView* tree = OpenBench();
    ASSERT_NE(tree, nullptr);
    main.CommandsUpdate();
    QStringList edit;
    // Hidden actions are skipped and disabled ones marked, so a single list comparison covers
    // order, visibility and state.
    for (QAction* action : main.MenuGet("&Edit")->actions())
        if (action->isVisible()) edit << action->text() + (action->isEnabled() ? "" : " (grayed)");
    EXPECT_EQ(edit, (QStringList{"New &Hardware", "New &Input", "New &Output", "&Undo (grayed)", "Cu&t (grayed)",
                                 "&Copy (grayed)", "&Paste (grayed)"}));
    EXPECT_FALSE(main.CommandGet(Command::NewConfiguration)->isEnabled());

    // New Hardware from the menu: a serial instrument 5 (0, 1 and 3 are taken... 1 and 3 here).
    ui->Dialog([](QDialog& dialog) {
        // The cast to a reference throws std::bad_cast if another dialog opens, so a wrong dialog
        // cannot pass unnoticed.
        auto& widget = dynamic_cast<CConfigHardwareDialogWidget&>(dialog);
        // The bench holds devices 1 and 3 only, which leaves 0 as the lowest free id.
        EXPECT_EQ(widget.IdEdit()->text(), "0");
        widget.TypeBox()->setCurrentIndex(widget.TypeBox()->findData(5));
        widget.IdEdit()->setText("5");
        widget.accept();
    });
    main.CommandGet(Command::NewHardware)->trigger();
    EXPECT_NE(tree->TreeGet().NodeFind(NodeKind::Device, 5), nullptr);
    EXPECT_EQ(tree->ItemGet(tree->TreeGet().NodeFind(NodeKind::Device, 5))->text(0), "Serial Instrument (5)");
    EXPECT_TRUE(FrameOf(dynamic_cast<CAdminDoc*>(application.DocTemplatesGet()[0]->DocumentsGet()[0]))
                    ->DocumentGet()
                    ->IsModified());
    EXPECT_TRUE(ui->Failures().isEmpty());
}

TEST_F(AdminProgramTest, MouseAndKeysActOnTheClickedNode)
{
    CAdminTreeView* tree = OpenBench();
    ASSERT_NE(tree, nullptr);
    CBaseDoc* document = application.DocTemplatesGet()[0]->DocumentsGet()[0];
    // A reference to the document's own configuration, not a copy, so the counts further down show
    // what each deletion did.
    Orvik::Config::CManager& configuration = dynamic_cast<CAdminDoc*>(document)->ConfigurationGet();

    EXPECT_EQ(RightClick(*tree, NodeKind::Device, 3, 0), (QStringList{"New &Input", "New &Output", "&Delete"}));
    EXPECT_EQ(RightClick(*tree, NodeKind::Channel, 0, 0), QStringList());
    EXPECT_EQ(RightClick(*tree, NodeKind::Output, 20, 0), (QStringList{"&Properties", "&Delete"}));
    // Three popups were opened and closed without a choice; just asking for one must not mark the
    // document as changed.
    EXPECT_FALSE(document->IsModified()) << "nothing chosen";

    // Properties of input 10: the type K without its cold junction becomes a
    // thermistor.
    ui->Dialog([](QDialog& dialog) {
        auto& widget = dynamic_cast<CConfigInputDialogWidget&>(dialog);
        EXPECT_EQ(widget.IdEdit()->text(), "10");
        widget.TypeBox()->setCurrentIndex(widget.TypeBox()->findData(2));
        widget.accept();
    });
    EXPECT_EQ(RightClick(*tree, NodeKind::Input, 10, CAdminTreeView::EditInput),
              (QStringList{"&Properties", "&Delete"}));
    // ASSERT because the next line dereferences the node. The id is still 10 after the edit, while
    // the text follows the new type.
    ASSERT_NE(tree->TreeGet().NodeFind(NodeKind::Input, 10), nullptr);
    EXPECT_EQ(tree->TreeGet().NodeFind(NodeKind::Input, 10)->text, "Thermistor (10)");
    EXPECT_TRUE(document->IsModified());

    // A double click on output 20 opens its Properties; Cancel changes nothing.
    document->SetModifiedFlag(false);
    ui->Dialog([](QDialog& dialog) {
        auto& widget = dynamic_cast<CConfigOutputDialogWidget&>(dialog);
        EXPECT_EQ(widget.IdEdit()->text(), "20");
        EXPECT_EQ(widget.ChannelEdit()->text(), "7");
        widget.reject();
    });
    QTreeWidgetItem* output = tree->ItemGet(tree->TreeGet().NodeFind(NodeKind::Output, 20));
    tree->scrollToItem(output);
    const QPoint at = tree->visualItemRect(output).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at); // the press a double click follows
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    // Proves that the double click did open the dialog: had it done nothing, the prepared answer
    // would still be pending, and the unmodified document alone would not reveal that.
    EXPECT_EQ(ui->PendingGet(), 0u);
    EXPECT_FALSE(document->IsModified());

    // Right-click Delete on the input, the Delete key on the selected device.
    RightClick(*tree, NodeKind::Input, 12, CAdminTreeView::DeleteInput);
    EXPECT_EQ(tree->TreeGet().NodeFind(NodeKind::Input, 12), nullptr);
    EXPECT_EQ(configuration.inputs.size(), 1u);
    tree->setCurrentItem(tree->ItemGet(tree->TreeGet().NodeFind(NodeKind::Device, 3)));
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(tree->TreeGet().NodeFind(NodeKind::Device, 3), nullptr);
    // Deleting device 3 takes its output 20 along, so the outputs are empty, and of the bench's
    // two devices one remains.
    EXPECT_TRUE(configuration.outputs.empty());
    EXPECT_EQ(configuration.hardware.size(), 1u);
    // Delete on a channel does nothing.
    tree->setCurrentItem(tree->ItemGet(tree->TreeGet().NodeFind(NodeKind::Channel, 0)));
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(configuration.hardware.size(), 1u);
    EXPECT_TRUE(ui->Failures().isEmpty());
}

TEST_F(AdminProgramTest, AnUnshowableRecordIsToldOnceAndTheRestShown)
{
    Orvik::Config::CManager configuration = Bench();
    configuration.hardware[1].block.analogInputs[11] = {7, 0, 0.0, 0.0};
    // The odd records are put in front of the good ones, so loading meets them first and has to go
    // on past them to reach input 10 and output 20.
    configuration.inputs.insert(configuration.inputs.begin(), Input(11, 8, 1));
    configuration.inputs.insert(configuration.inputs.begin(), Input(13, 8, 9));
    configuration.hardware.insert(configuration.hardware.begin(), Device(7, 5));
    // One answer for one box: it must be ready before Open, which raises the box, and the text
    // list below expects exactly one message although several records were added.
    ui->Answer(Orvik::Ui::Button::Ok);
    CAdminFrame* frame = FrameOf(Open(Written("odd.qvc", configuration)));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(ui->BoxTexts(), QStringList{"Error in configuration.  Can't create TreeView."});
    EXPECT_NE(frame->TreeViewGet()->TreeGet().NodeFind(NodeKind::Input, 10), nullptr);
    EXPECT_NE(frame->TreeViewGet()->TreeGet().NodeFind(NodeKind::Output, 20), nullptr);
    // The file holds three hardware records, the bench's two and the added one, but just two
    // children appear.
    EXPECT_EQ(frame->TreeViewGet()->topLevelItem(0)->childCount(), 2);
}

} // namespace

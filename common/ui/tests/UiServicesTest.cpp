/*
 * Exercises the user interface services from both sides: the scripted user, which answers requests
 * from a prepared list and records them, and the Qt services, which open real modal boxes and
 * choosers. A modal call blocks until it is answered, so each test of the Qt services first queues
 * a zero timer; its callback runs in the event loop of the box, inspects the open widget and
 * closes it. The caption tests show dialogs without blocking and compare their widths with what
 * the caption needs.
 */
#include "Ui/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "Ui/CaptionFit.h"
#include "qvtest/QtApplication.h"

namespace {

using namespace Orvik::Ui;

QApplication& Application()
{
    QApplication& application = qvtest::Application();
    application.setApplicationDisplayName(QStringLiteral("Test Program"));
    return application;
}

TEST(ScriptedUi, AnswersInOrderRecordsAndReportsUnscriptedRequests)
{
    Application();
    auto fake = std::make_shared<CScriptedUi>();
    CServicesScope scope(fake);
    // The steps are used up in this order, one for each request below. The dialog step runs while
    // the dialog is open and has to end it itself, here with accept().
    fake->Answer(Button::Yes).File("/tmp/a.qvc").Folder(std::nullopt).Dialog([](QDialog& dialog) {
        EXPECT_TRUE(dialog.isVisible());
        dialog.accept();
    });

    EXPECT_EQ(MessageBox("Go on?", Buttons::YesNo), Button::Yes);
    EXPECT_EQ(Services().FileOpen({"Open", "", "", ""}), "/tmp/a.qvc");
    // A scripted nullopt is a deliberate cancel: it uses up its step and does not count as a
    // failure.
    EXPECT_EQ(Services().FolderChoose("Choose Location...", "/data"), std::nullopt);
    QDialog dialog;
    dialog.setWindowTitle("Options");
    EXPECT_EQ(DialogRun(dialog), QDialog::Accepted);
    EXPECT_TRUE(fake->Failures().isEmpty());
    EXPECT_EQ(fake->PendingGet(), 0u);

    ASSERT_EQ(fake->Requests().size(), 4u);
    EXPECT_EQ(fake->Requests()[0].box.caption, "Test Program") << "a box without caption names the program";
    EXPECT_EQ(fake->Requests()[2].file.initial, "/data");
    EXPECT_EQ(fake->Requests()[3].dialogTitle, "Options");

    // Nothing scripted, or a step of another kind: recorded, answered as cancelled.
    EXPECT_EQ(MessageBox("Sure?", Buttons::YesNo), Button::No);
    // This answer is meant for a box, but a dialog comes next. With the unscripted "Sure?" before
    // it that makes two failures, and BoxTexts lists the two boxes without the dialogs.
    fake->Answer(Button::Ok);
    EXPECT_EQ(DialogRun(dialog), QDialog::Rejected);
    EXPECT_EQ(fake->Failures().size(), 2);
    EXPECT_EQ(fake->BoxTexts(), (QStringList{"Go on?", "Sure?"}));
}

TEST(QtUiServices, OnlyAButtonEndsAnAbortRetryIgnoreBox)
{
    Application();
    CQtUiServices qt;
    bool escapeIgnored = false;
    // Queued before the box opens, since MessageBox returns only once a button has ended it.
    // Escape and close() both have to leave the box visible; the click on Retry then lets the call
    // return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        escapeIgnored = box->isVisible();
        box->button(QMessageBox::Retry)->click();
    });
    Box box;
    box.text = "Check the cable.";
    box.buttons = Buttons::AbortRetryIgnore;
    EXPECT_EQ(qt.MessageBox(box, nullptr), Button::Retry);
    EXPECT_TRUE(escapeIgnored);
}

// A box shows the icon of its kind: its own, else one its buttons imply
// (a question for Yes and No, a warning for the rest); the scripted user
// sees the icon the box shows.
TEST(QtUiServices, EveryBoxCarriesTheIconOfItsKind)
{
    Application();
    struct Case {
        Icon given;
        Buttons buttons;
        Icon shown;
        QMessageBox::Icon qt;
    };
    const Case cases[] = {
        {Icon::None, Buttons::Ok, Icon::Warning, QMessageBox::Warning},
        {Icon::None, Buttons::OkCancel, Icon::Warning, QMessageBox::Warning},
        {Icon::None, Buttons::YesNo, Icon::Question, QMessageBox::Question},
        {Icon::None, Buttons::YesNoCancel, Icon::Question, QMessageBox::Question},
        {Icon::None, Buttons::AbortRetryIgnore, Icon::Warning, QMessageBox::Warning},
        {Icon::None, Buttons::RetryCancel, Icon::Warning, QMessageBox::Warning},
        {Icon::Information, Buttons::Ok, Icon::Information, QMessageBox::Information},
        {Icon::Stop, Buttons::Ok, Icon::Stop, QMessageBox::Critical},
        {Icon::Question, Buttons::OkCancel, Icon::Question, QMessageBox::Question},
    };
    for (const Case& c : cases) {
        // The index of the case in the table, printed to tell which one failed.
        const int row = static_cast<int>(&c - cases);
        auto fake = std::make_shared<CScriptedUi>();
        {
            // The scope sends the free MessageBox function to the fake; the Qt services further
            // down are called directly.
            CServicesScope scope(fake);
            MessageBox("Kind", c.buttons, c.given);
        }
        ASSERT_EQ(fake->Requests().size(), 1u);
        EXPECT_EQ(fake->Requests()[0].box.icon, c.shown) << row;

        QMessageBox::Icon shown = QMessageBox::NoIcon;
        bool drawn = false;
        // The icon is read while the box is open, through variables that outlive it. Whichever
        // button comes first is clicked, as the answer does not matter here.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->icon();
            drawn = !box->iconPixmap().isNull();
            box->buttons().constFirst()->click();
        });
        Box box;
        box.text = "Kind";
        box.buttons = c.buttons;
        box.icon = c.given;
        CQtUiServices().MessageBox(box, nullptr);
        EXPECT_EQ(shown, c.qt) << row;
        EXPECT_TRUE(drawn) << row;
    }
}

// A dialog shows its whole caption (the program's name after it): it widens
// when it shows and when its caption grows, its centre kept; a wide one stays.
TEST(CaptionFit, DialogsWidenToTheirCaptions)
{
    Application();
    CaptionsFit();
    CaptionsFit(); // once is enough
    EXPECT_EQ(CaptionShownGet("Options"), "Options \u2014 Test Program");
    // A caption that already contains the program's name does not get it a second time.
    EXPECT_EQ(CaptionShownGet("About Test Program"), "About Test Program");
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_GT(CaptionWidthGet("Options"), QFontMetrics(bold).horizontalAdvance("Options \u2014 Test Program"));

    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("OK?"));
    dialog.setWindowTitle("Please type a name for the new document");
    dialog.show();
    EXPECT_GE(dialog.width(), CaptionWidthGet(dialog.windowTitle()));
    const int centre = dialog.geometry().center().x();
    dialog.setWindowTitle("Calibration Wizard::Step Two: Gather Calibration Information");
    EXPECT_GE(dialog.width(), CaptionWidthGet(dialog.windowTitle()));
    // One pixel of tolerance, because an odd growth in width cannot be split evenly between both
    // sides.
    EXPECT_NEAR(dialog.geometry().center().x(), centre, 1);
    const int wide = dialog.width();
    dialog.setWindowTitle("Short");
    EXPECT_EQ(dialog.width(), wide) << "never narrowed";

    // Widened as it first shows, a dialog is still centred where it opens.
    QDialog first;
    // The empty layout asks for next to no room, so the width has to come from the caption.
    new QVBoxLayout(&first);
    first.setWindowTitle("Please type a filename to create a new workspace");
    first.show();
    EXPECT_GE(first.width(), CaptionWidthGet(first.windowTitle()));
    EXPECT_NEAR(first.frameGeometry().center().x(), first.screen()->availableGeometry().center().x(), 2);

    // A message box sizes itself as it shows: its caption (the program's
    // name where it has none) shows whole all the same.
    QMessageBox box(QMessageBox::Warning, QString(), "OK?");
    box.show();
    EXPECT_GE(box.width(), CaptionWidthGet(QString()));
    // The new text and the second show make the box work out its size again, which must not lose
    // the width for the caption.
    box.setText("Still OK?");
    box.hide();
    box.show();
    EXPECT_GE(box.width(), CaptionWidthGet(QString())) << "shown again";
}

TEST(QtUiServices, SaveChooserConfirmsOverwriteOnlyWhenAsked)
{
    Application();
    CQtUiServices qt;
    for (const bool confirm : {true, false}) {
        // Starts as the opposite of the expected value, so the check below fails if the callback
        // never reaches the dialog: for confirm true it begins as false.
        bool confirms = !confirm;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // The option is a negative one: the chooser asks before overwriting when it is not
            // set.
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            dialog->reject();
        });
        FileRequest request{"Save", "", "", ""};
        request.confirmOverwrite = confirm;
        EXPECT_EQ(qt.FileSave(request, nullptr), QString()) << "cancelled";
        EXPECT_EQ(confirms, confirm);
    }
}

} // namespace

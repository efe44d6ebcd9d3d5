// The input monitor document and its file, on the simulated converter.
#include "InputMonitorSupport.h"

#include <limits>

#include <QAction>
#include <QMdiArea>
#include <QSet>
#include <QToolBar>

#include "Input/ChartMemory.h"
#include "Input/InputChart.h"
#include "Input/InputWnd.h"
#include "Shell/DocTemplate.h"
#include "qvtest/ThrownText.h"

namespace {

using namespace InputMonitorTest;

// The texts are held as QString so that they compare directly with what the scripted user
// interface recorded in BoxTexts.
const QString Reminder = QString::fromLatin1(CInputDoc::DifferentialReminder);
const QString InvalidInput = QString::fromLatin1(CInputDoc::InvalidInputText);

// Observer for the insert or remove aspect of a document. It keeps the ids in the order of the
// calls, and with refuse set it throws, which is how a test plays an observer that rejects an
// input.
class InputCounter : public xstl::unary_cmd<void, xstl::handle<Orvik::IO::AInput>> {
public:
    void operator()(xstl::handle<Orvik::IO::AInput> input) override
    {
        // Recorded before the throw, so a refused input still appears in ids.
        ids.push_back(IdOf(*input));
        if (refuse) throw std::invalid_argument(refuse);
    }
    std::vector<unsigned short> ids;
    const char* refuse = nullptr;
};

// Follows one monitor from new through removal, saving and closing to reopening. Each stage reads
// state left by the one before, so the order of the steps matters.
TEST_F(Monitor, ANewMonitorWatchesTheVisibleInputsRemindsOnceAndReopens)
{
    CInputDoc* document = run.InputMonitorNew("plant", true);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(run.ui->BoxTexts(), QStringList{Reminder}) << "two differential thermocouples, one reminder";
    // The list follows the order of the configuration's inputs. Hidden (13) is configured too but
    // is missing here because its userVisible is 0.
    EXPECT_EQ(IdsOf(document->InputsGet()),
              (std::vector<unsigned short>{Thermocouple, ColdJunction, Voltmeter, DifferentialA, DifferentialB}));
    {
        CInputDoc fresh;
        ASSERT_TRUE(fresh.OnNewDocument());
        EXPECT_TRUE(fresh.IsModified());
    }
    // Drops the texts recorded so far, so that the comparison after reopening sees just the
    // reopened document's box. The answer queued next is meant for that box.
    run.ui->Clear();
    run.ui->Answer(Orvik::Ui::Button::Ok);
    // A copy, still usable for reopening after the document is closed.
    const QString path = document->PathNameGet();
    // The higher index goes first: taking out index 1 leaves index 0 in place, so 5 and then 3 are
    // removed and 7, 9, 11 remain. In the other order the second index would point at a different
    // input.
    document->InputRemove(document->InputsGet()[1]);
    document->InputRemove(document->InputsGet()[0]);
    ASSERT_TRUE(document->OnSaveDocument(path));
    // The configuration path was never set: the current one is stored.
    InputMonitorFile stored;
    // The file begins with Placement::Size bytes of window placement. InputMonitorFile reads just
    // the body, so the placement is cut off first.
    std::istringstream in(FileBytes(path).substr(Placement::Size));
    stored.Read(in);
    EXPECT_EQ(QString::fromStdString(stored.configurationPath), run.ConfigurationGet());
    EXPECT_EQ(stored.ids, (std::vector<std::uint16_t>{Voltmeter, DifferentialA, DifferentialB}));
    document->OnCloseDocument();

    CInputDoc* reopened = Open(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(IdsOf(reopened->InputsGet()), (std::vector<unsigned short>{Voltmeter, DifferentialA, DifferentialB}));
    // Both differential inputs are still in the file, so reopening reminds again, once for the
    // pair.
    EXPECT_EQ(run.ui->BoxTexts(), QStringList{Reminder});
    // The queued answer was used up, which shows that the box was really asked and not merely
    // recorded.
    EXPECT_EQ(run.ui->PendingGet(), 0u);
}

// Three files are refused for different reasons: another configuration's path, a false input count
// and a body cut short. Each gives a null document and one box naming the file, and the first two
// are read back to show that refusing does not rewrite them.
TEST_F(Monitor, FilesOfAnotherConfigurationOrDamagedAreRefusedAndKept)
{
    InputMonitorFile body;
    body.configurationPath = "/elsewhere/Other.qvc";
    body.ids = {Voltmeter};
    const QString other = run.PathOf("other.qvi");
    BytesWrite(other, MonitorFileBytes(body));
    run.ui->Answer(Orvik::Ui::Button::Ok);
    EXPECT_EQ(Open(other), nullptr);
    EXPECT_EQ(run.ui->BoxTexts(), QStringList{"Current qvi does not match current qvc.  Please open a matching qvi or "
                                              "create a new input monitor.\n" +
                                              other});

    // With the running configuration's path in the body the file gets past the configuration
    // check, so the damage to the count is what refuses it.
    body.configurationPath = run.ConfigurationGet().toStdString();
    std::string bytes = MonitorFileBytes(body);
    // The position is computed from the path's length because the temporary folder makes that
    // length vary. The body holds one id, so a count raised to 0x7F promises more than the data
    // can deliver.
    bytes[Placement::Size + 1 + body.configurationPath.size() + 4] = '\x7F'; // the input count
    const QString damaged = run.PathOf("damaged.qvi");
    BytesWrite(damaged, bytes);
    run.ui->Clear();
    run.ui->Answer(Orvik::Ui::Button::Ok);
    EXPECT_EQ(Open(damaged), nullptr);
    EXPECT_EQ(run.ui->BoxTexts(),
              QStringList{"Serialize Exception: " + damaged + ": Input monitor file: more inputs than the data holds"});
    EXPECT_EQ(FileBytes(damaged), bytes) << "the file stays as it was";
    // Cut within the configuration path: the reader's words, not the stream's.
    const QString cut = run.PathOf("cut.qvi");
    BytesWrite(cut, bytes.substr(0, Placement::Size + 5));
    run.ui->Clear();
    run.ui->Answer(Orvik::Ui::Button::Ok);
    EXPECT_EQ(Open(cut), nullptr);
    EXPECT_EQ(run.ui->BoxTexts(),
              QStringList{"Serialize Exception: " + cut + ": Input monitor file: the data ends early"});
    // Built anew because body no longer describes this file: its configurationPath was replaced
    // for the damaged case.
    EXPECT_EQ(FileBytes(other), MonitorFileBytes([] {
                  InputMonitorFile original;
                  original.configurationPath = "/elsewhere/Other.qvc";
                  original.ids = {Voltmeter};
                  return original;
              }()));
}

// An unknown id costs that one input and not the whole file. The known ids keep the file's order,
// here 7, 3, 5, where the configuration has 3, 5, 7.
TEST_F(Monitor, UnknownIdsAreLeftOutWithAMessageEach)
{
    InputMonitorFile body;
    body.configurationPath = run.ConfigurationGet().toStdString();
    body.ids = {Voltmeter, 40, Thermocouple, 41, ColdJunction};
    const QString path = run.PathOf("unknown.qvi");
    BytesWrite(path, MonitorFileBytes(body));
    // One answer for each unknown id, 40 and 41. No reminder needs an answer, since neither
    // differential input is in this file.
    run.ui->Answer(Orvik::Ui::Button::Ok).Answer(Orvik::Ui::Button::Ok);
    CInputDoc* document = Open(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(run.ui->BoxTexts(), (QStringList{InvalidInput, InvalidInput}));
    EXPECT_EQ(IdsOf(document->InputsGet()), (std::vector<unsigned short>{Voltmeter, Thermocouple, ColdJunction}));
}

// Inserting an input that is already listed notifies the observers again but leaves a single
// entry. The second half checks what an unlisted input and a refusing observer do.
TEST_F(Monitor, InsertingTwiceNotifiesTwiceAndStoresOnce)
{
    // For the reminder about the two differential inputs that a new document watches.
    run.ui->Answer(Orvik::Ui::Button::Ok);
    CInputDoc document;
    ASSERT_TRUE(document.OnNewDocument());
    InputCounter inserted, removed;
    document.InputSubject::attach(AspectInputInsert, &inserted);
    document.InputSubject::attach(AspectInputRemove, &removed);
    // Index 2 of 3, 5, 7, 9, 11. The handle is copied, not referenced in the list, because the
    // input is removed and inserted again below.
    const auto voltmeter = document.InputsGet()[2];
    document.InputRemove(voltmeter);
    // The removal has already changed the document. Clearing the flag here makes the later
    // IsModified check speak for the insertions alone.
    document.SetModifiedFlag(false);
    document.InputInsert(voltmeter);
    document.InputInsert(voltmeter);
    EXPECT_EQ(inserted.ids, (std::vector<unsigned short>{Voltmeter, Voltmeter}));
    // Counts by object identity, so a second entry for the same input would give 2.
    EXPECT_EQ(std::count_if(document.InputsGet().begin(), document.InputsGet().end(),
                            [&](const auto& input) { return input.get() == voltmeter.get(); }),
              1);
    EXPECT_TRUE(document.IsModified());

    document.InputRemove(voltmeter);
    // The first removal took out the single entry, so the second finds nothing and throws. Had the
    // double insertion stored two entries, it would have succeeded.
    EXPECT_EQ(qvtest::ThrownText<std::invalid_argument>([&] { document.InputRemove(voltmeter); }), "Item");

    // An observer that refuses the input: removed again, the refusal passes on.
    inserted.refuse = "Input";
    EXPECT_EQ(qvtest::ThrownText<std::invalid_argument>([&] { document.InputInsert(voltmeter); }), "Input");
    EXPECT_EQ(removed.ids.back(), Voltmeter);
    // Five inputs less the voltmeter: the refused insertion left no entry behind.
    EXPECT_EQ(IdsOf(document.InputsGet()).size(), 4u);
    // The counters are declared after the document and so are destroyed before it. Detaching keeps
    // the document from holding pointers to dead observers while it is torn down.
    document.InputSubject::detach(AspectInputInsert, &inserted);
    document.InputSubject::detach(AspectInputRemove, &removed);
}

// A monitor takes its stored MemoryShare from the program-wide budget when it opens and returns
// the same amount when it closes, also for shares that no budget could cover.
TEST_F(Monitor, OpeningAndClosingGivesTheMemoryShareBack)
{
    CChartMemory& memory = CChartMemory::Program();
    // The budget as the first monitor sets it.
    memory.MonitorConstructed();
    memory.MonitorDestroyed(0);
    for (const std::int32_t share : {0, -5, std::numeric_limits<std::int32_t>::max()}) {
        SCOPED_TRACE(share);
        InputMonitorFile body;
        body.configurationPath = run.ConfigurationGet().toStdString();
        body.ids = {Voltmeter};
        body.settings.MemoryShare = share;
        const QString path = run.PathOf(QString("share%1.qvi").arg(share));
        BytesWrite(path, MonitorFileBytes(body));
        const std::int64_t before = memory.ChartMemoryFree;
        CInputDoc* document = Open(path);
        ASSERT_NE(document, nullptr);
        // A share of 0 or -5 takes nothing, while the largest one is taken in full even where the
        // free amount turns negative: 1000000 free would become -2146483647. The subtraction is
        // done in 64 bits, so it cannot overflow.
        EXPECT_EQ(memory.ChartMemoryFree, before - std::max(share, 0));
        document->OnCloseDocument();
        EXPECT_EQ(memory.ChartMemoryFree, before);
    }
}

TEST_F(Monitor, TheReportBarTogglesAndTheMenuFollows)
{
    CInputDoc* document = run.InputMonitorNew("toggle", true);
    ASSERT_NE(document, nullptr);
    auto* frame = dynamic_cast<CInputWnd*>(document->FramesGet().front());
    ASSERT_NE(frame, nullptr);
    // The toggle belongs to the main frame, so this monitor's window is made the active one before
    // the action is triggered.
    run.MainFrameGet().MdiAreaGet()->setActiveSubWindow(frame);
    // The action's object name is its command number written as text, which is how it is found
    // here.
    auto* toggle = run.MainFrameGet().findChild<QAction*>(QString::number(CInputWnd::ReportToggle));
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(frame->ReportShownGet());
    toggle->trigger();
    EXPECT_FALSE(frame->ReportShownGet());
    // The check mark is compared as well as the bar, since the two are separate states that have
    // to move together.
    EXPECT_FALSE(toggle->isChecked());
    toggle->trigger();
    EXPECT_TRUE(frame->ReportShownGet());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(frame->isMaximized());
}

// Beside the workspace bar, at the program's first size, the bars do not fit
// side by side: they take more lines and the window keeps inside the area.
TEST_F(Monitor, BarsTakeMoreLinesWhereTheyDoNotFitSideBySide)
{
    CInputDoc* document = run.InputMonitorNew("narrow", true);
    ASSERT_NE(document, nullptr);
    auto* frame = dynamic_cast<CInputWnd*>(document->FramesGet().front());
    ASSERT_NE(frame, nullptr);
    const QWidget* area = run.MainFrameGet().MdiAreaGet()->viewport();
    // Direct children only: a tool bar nested inside another widget has a y of its own parent and
    // would spoil the line count.
    const QList<QToolBar*> bars = frame->InnerGet()->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(bars.size(), 3);
    // Bars on one line share their top edge, so the number of different y values is the number of
    // lines: tops of 0, 0 and 30 make two.
    const auto lines = [&] {
        QSet<int> tops;
        for (const QToolBar* bar : bars)
            tops.insert(bar->y());
        return tops.size();
    };
    run.MainFrameGet().show();
    frame->showMaximized();
    ASSERT_TRUE(EventsUntil([&] { return frame->isMaximized(); }));
    // Wide, narrow, then wide again: the last step shows that the bars return to one line and do
    // not stay wrapped.
    const struct {
        int width;
        qsizetype lines;
    } steps[] = {{1400, 1}, {650, 2}, {1400, 1}};
    for (const auto& step : steps) {
        run.MainFrameGet().resize(step.width, 800);
        frame->showMaximized(); // as the program keeps it; the frame's resizing here restores it
        // Resizing and laying out take effect through events, so both the width and the line count
        // are waited for together.
        EXPECT_TRUE(EventsUntil([&] { return frame->width() == area->width() && lines() == step.lines; }))
            << step.width << ": " << frame->width() << " in " << area->width() << ", lines " << lines();
        for (const QToolBar* bar : bars)
            EXPECT_LE(bar->geometry().right(), frame->InnerGet()->width())
                << step.width << " " << bar->objectName().toStdString();
    }
}

} // namespace

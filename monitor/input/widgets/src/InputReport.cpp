/*
 * Shows the engine's visible inputs as a table in which the user chooses the watched ones and
 * edits aliases and units. The table and CInputReportCore hold the same rows in the same order,
 * and row numbers pass freely between them. The core asks for a drain from the input threads;
 * DrainRun then takes the collected texts, aliases and colours from it and writes them to the
 * cells. Clicks in the check column go to the document, which may refuse an input, and the check
 * mark follows its answer. Once the document closes, the core and the drain are stopped.
 */
#include "Input/InputReport.h"

#include <array>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include "Input/EngineNodes.h"
#include "Input/InputDoc.h"
#include "Input/Points.h"
#include "Plintho/Debug.h"
#include "Profile/Profile.h"
#include "Shell/Application.h"
#include "Shell/MainFrame.h"
#include "Shell/Messages.h"
#include "Shell/Units.h"
#include "Ui/TableLook.h"
#include "Ui/UiServices.h"
#include "xstl/exceptions.h"

namespace Orvik::Quorvane::Input {

namespace {

ReportRules ShellReportRules()
{
    ReportRules rules;
    rules.valueInRange = UnitValueInRange;
    rules.unitName = UnitName;
    rules.polynomialExceeded = PolynomialRangeExceeded;
    rules.thermocoupleReferenceOutOfRange = [](const Orvik::Input::Implementation::CThermocoupleI& input) {
        return ReferenceOutOfRange(input);
    };
    rules.differentialReferenceOutOfRange = [](const Orvik::Input::Implementation::CDifferentialThermocoupleI& input) {
        return ReferenceOutOfRange(input);
    };
    return rules;
}

// 0x46b: queued on the application object, which outlives every window, and
// handed to the main window when it still exists.
void ValuePost(const xstl::handle<IO::AIO>& input)
{
    // The lambda owns a copy of the handle for the time in the queue. With no main window left,
    // the message is dropped.
    QMetaObject::invokeMethod(
        qApp,
        [input] {
            CApplication* application = CApplication::Instance();
            if (CMainFrame* main = application != nullptr ? application->MainFrameGet() : nullptr)
                main->ProgramMessageHandle(ValueMessage{input});
        },
        Qt::QueuedConnection);
}

bool HasControlCharacter(const QString& text)
{
    // Tab (0x09) and DEL (0x7F) count as control characters; a space (0x20) does not.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

// The in-place editors: a line edit for the alias, a drop-down list for the
// unit; Up, Down, Tab and Backtab move the edit.
class CInputReportDelegate : public Ui::CCellDelegate {
public:
    explicit CInputReportDelegate(CInputReport& view) : Ui::CCellDelegate(&view), _view(view) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        if (index.column() == CInputReport::Alias) return new QLineEdit(parent);
        if (index.column() != CInputReport::Units) return nullptr;
        const QStringList choices = _view.UnitChoices(index.row());
        // Without an editor the cell cannot be edited, which is how an input with no compatible
        // unit is kept as it is.
        if (choices.isEmpty()) return nullptr;
        auto* list = new QComboBox(parent);
        list->addItems(choices);
        // As many entries as fit in 150 pixels: a font height of 16 gives 9. The inner limit
        // prevents a division by zero, the outer one keeps at least one entry visible.
        list->setMaxVisibleItems(qMax(1, 150 / qMax(1, list->fontMetrics().height())));
        return list;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data().toString();
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(text);
        // findText gives -1 for a text not in the list, which then selects the first entry.
        if (auto* list = qobject_cast<QComboBox*>(editor)) list->setCurrentIndex(qMax(0, list->findText(text)));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        ReportItem item = _view.ItemGet(index.row(), index.column());
        if (auto* line = qobject_cast<QLineEdit*>(editor)) item.text = line->text();
        if (auto* list = qobject_cast<QComboBox*>(editor)) item.text = list->currentText();
        // Leaving a cell unchanged is no edit (an alias would meet itself).
        if (item.text == index.data().toString()) return;
        // The cell is written only after ItemEditEnd has accepted the text; a refused edit leaves
        // the old text showing.
        if (_view.ItemEditEnd(item)) model->setData(index, item.text);
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* editor = qobject_cast<QWidget*>(object);
            const int key = static_cast<QKeyEvent*>(event)->key();
            // These keys are taken before the editor sees them, so in the unit list Up and Down
            // move to another row instead of changing the choice.
            const char direction = key == Qt::Key_Up        ? 'U'
                                   : key == Qt::Key_Down    ? 'D'
                                   : key == Qt::Key_Tab     ? 'R'
                                   : key == Qt::Key_Backtab ? 'L'
                                                            : 0;
            if (editor != nullptr && direction != 0) {
                // Remembered before the commit and the closing, so that the move starts from the
                // cell that was being edited.
                const QModelIndex index = _view.currentIndex();
                emit const_cast<CInputReportDelegate*>(this)->commitData(editor);
                emit const_cast<CInputReportDelegate*>(this)->closeEditor(editor, QAbstractItemDelegate::NoHint);
                _view.EditNavigate(index.row(), index.column(), direction);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    CInputReport& _view;
};

} // namespace

CInputReport::CInputReport(CInputDoc& document, QWidget* parent)
    : CBaseReportView(&document, parent), _document(document), _drain([this] { DrainRun(); }),
      _closingObserver(*this, &CInputReport::OnDocumentClosing)
{
    setItemDelegate(new CInputReportDelegate(*this));
    // Editing starts with a click on an already selected cell or with the platform's edit key; a
    // double click alone is not a trigger.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Asked on the input threads: the pacer queues, never waits.
    _core = std::make_unique<CInputReportCore>(
        ShellReportRules(), [this] { _drain.Request(); }, ValuePost);
}

CInputReport::~CInputReport()
{
    if (!_closed) {
        _core->Close();
        // The document still exists while its frame does: let go of it.
        try {
            // The observer is attached in OnInitialUpdate. A report destroyed before that call was
            // never attached, and the exception is ignored.
            _document.ClosingSubject::detach(AspectClosing, &_closingObserver);
        } catch (const std::invalid_argument&) {
        }
    }
}

void CInputReport::OnInitialUpdate()
{
    CBaseReportView::OnInitialUpdate();
    // The columns must exist before ItemsFill puts cells in them.
    setColumnCount(5);
    setHorizontalHeaderLabels({"Select All", "Input", "Value", "Unit", "Time Stamp"});
    horizontalHeader()->setSectionsClickable(true);
    verticalHeader()->hide();
    // The alias width comes from the document and is written back to it in OnDocumentClosing.
    setColumnWidth(Alias, _document.ReportColumnWidthGet());
    setColumnWidth(Value, 90);
    setColumnWidth(Units, 80);
    setColumnWidth(TimeStamp, 160);
    _document.ClosingSubject::attach(AspectClosing, &_closingObserver);
    ItemsFill();
}

// Makes one row for each visible input of the engine, watched or not; the check mark alone tells
// them apart.
void CInputReport::ItemsFill()
{
    const auto inputs = EngineVisibleInputs();
    std::set<unsigned short> watched;
    for (const auto& input : _document.InputsGet())
        watched.insert(IdOf(*input));
    setRowCount(0);
    _checkedCount = 0;
    for (const auto& input : inputs) {
        const int row = rowCount();
        insertRow(row);
        const unsigned short id = IdOf(*input);
        auto* check = new QTableWidgetItem;
        // Without ItemIsUserCheckable Qt never toggles the mark by itself, so it changes only
        // where the code sets it.
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        const bool on = watched.count(id) != 0;
        check->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        check->setData(Qt::UserRole, id);
        check->setBackground(QColor(Qt::white));
        if (on) ++_checkedCount;
        setItem(row, Check, check);
        const QString alias = QString::fromStdString(AliasOf(*input));
        const QString unit = QString::fromStdString(UnitName(input->DefUnitsGet(), true));
        const auto cell = [&](int column, const QString& text, bool editable) {
            auto* item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                           (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
            setItem(row, column, item);
        };
        cell(Alias, alias, true);
        cell(Value, QString(), false);
        cell(Units, unit, true);
        cell(TimeStamp, QString(), false);
        Ui::ColumnWiden(*this, Alias, alias);
        Ui::ColumnWiden(*this, Units, unit);
    }
    // The core gets the same list the rows were built from. Row n here must be row n there, since
    // RowOf and RowsGet are used as table positions; sorting or inserting rows in the table alone
    // would break that.
    _core->Fill(inputs);
}

int CInputReport::ItemGet(unsigned short id) const
{
    return _core->RowOf(id);
}

// Looks the input up in the engine by id on each call instead of keeping a handle. A row out of
// range throws invalid_argument; an id the engine no longer knows becomes xstl::unavailable, so
// callers can tell the two apart.
xstl::handle<IO::AInput> CInputReport::ItemGet(int row) const
{
    const auto& rows = _core->RowsGet();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        throw std::invalid_argument("Index " + std::to_string(row) + " out of range in CInputReport::ItemGet()");
    try {
        return EngineInput(rows[static_cast<std::size_t>(row)].id);
    } catch (const std::invalid_argument&) {
        throw xstl::unavailable("node");
    }
}

// Counts the marks in the cells, independently of the running _checkedCount.
int CInputReport::CheckedCount() const
{
    int count = 0;
    for (int row = 0; row < rowCount(); ++row)
        if (item(row, Check) != nullptr && item(row, Check)->checkState() == Qt::Checked) ++count;
    return count;
}

// Toggles one input: the document is asked first and the mark is set from the outcome. Clicks
// outside the check column are ignored.
void CInputReport::ItemClick(const ReportItem& item)
{
    if (item.column != Check || item.row < 0) return;
    QTableWidgetItem* check = this->item(item.row, Check);
    if (check == nullptr) return;
    try {
        if (check->checkState() != Qt::Checked) {
            ++_checkedCount;
            const auto input = ItemGet(item.row);
            try {
                _document.InputInsert(input);
                check->setCheckState(Qt::Checked);
            } catch (const std::invalid_argument& e) {
                // With the text "Input" the document has already taken the input out again, so the
                // row ends unchecked and the count goes back. After any other text the input is
                // still in the document's list.
                if (std::string(e.what()) == "Input") {
                    check->setCheckState(Qt::Unchecked);
                    --_checkedCount;
                } else {
                    check->setCheckState(Qt::Checked); // still watched
                }
            }
        } else {
            if (_checkedCount <= 1) return; // one input stays watched
            --_checkedCount;
            // If this throws, the line below is not reached and the row stays checked.
            _document.InputRemove(ItemGet(item.row));
            check->setCheckState(Qt::Unchecked);
        }
    } catch (const std::exception& e) {
        Plintho::Debug::Output(std::string("CInputReport::ItemClick: ") + e.what() + "\n");
    }
}

bool CInputReport::ColumnClick(int column)
{
    if (column != Check) return true;
    // One unchecked row is enough to check them all: with 3 of 5 checked, the other two are added.
    // With 5 of 5, rows 4 to 1 are cleared from the bottom up, and ItemClick then refuses row 0 as
    // the last one watched.
    const bool checkAll = CheckedCount() < rowCount();
    for (int row = rowCount() - 1; row >= 0; --row) {
        const bool checked = item(row, Check)->checkState() == Qt::Checked;
        if (checked != checkAll) ItemClick(CBaseReportView::ItemGet(row, Check));
    }
    return true;
}

// The check cells are not user-checkable, so this notification is not expected and is only logged.
void CInputReport::ItemCheckToggle(const ReportItem&)
{
    Plintho::Debug::Output("\n** Unexpected Check Notification ** \n");
}

QStringList CInputReport::UnitChoices(int row) const
{
    QStringList names;
    try {
        const auto input = ItemGet(row);
        // Uses the same unit list and the same form of name as ItemEditEnd, which has to find the
        // chosen text again.
        for (const Unit::Type unit : UnitsCompatible(UnitsAll(), input->UnitsSupported()))
            names << QString::fromStdString(UnitName(unit, true));
    } catch (const std::exception&) {
        names.clear(); // no compatible unit (a Boolean input): not edited
    }
    return names;
}

// Moves one cell and opens its editor. There is no wrapping: a step past the edge of the table
// does nothing. A read-only target becomes the current cell without an editor.
void CInputReport::EditNavigate(int row, int column, char direction)
{
    switch (direction) {
    case 'U':
        --row;
        break;
    case 'D':
        ++row;
        break;
    case 'L':
        --column;
        break;
    case 'R':
        ++column;
        break;
    default:
        return;
    }
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
    const QModelIndex target = model()->index(row, column);
    setCurrentIndex(target);
    edit(target);
}

// Returns true only when the alias or unit has been set on the input; the delegate writes the cell
// on that answer alone. Exceptions are logged and count as a refusal.
bool CInputReport::ItemEditEnd(const ReportItem& item)
{
    try {
        if (item.column == Alias) {
            const QString text = item.text;
            // A CR, LF or TAB would split the alias in the data exchange's
            // tab-separated names and in the workspace's one-per-line list.
            if (text.isEmpty() || HasControlCharacter(text)) return false;
            CApplication* application = CApplication::Instance();
            CMainFrame* main = application != nullptr ? application->MainFrameGet() : nullptr;
            // One active log is enough to block renaming.
            if (main != nullptr && main->ActiveLogCountGet() >= 1) {
                Ui::MessageBox(QString::fromLatin1(ActiveLogsText));
                return false;
            }
            // Compared with the aliases of the engine's nodes, not just those in the table, and
            // regardless of case: "temp1" is refused when "Temp1" exists.
            for (const auto& point : EngineNodes())
                if (QString::fromStdString(AliasOf(*point)).compare(text, Qt::CaseInsensitive) == 0) {
                    Ui::MessageBox(QString::fromLatin1(DuplicateAliasText));
                    return false;
                }
            const auto input = ItemGet(item.row);
            // The main window is told while the input still carries its old alias; AliasSet
            // follows.
            if (main != nullptr) main->ProgramMessageHandle(AliasMessage{IdOf(*input), text.toStdString()});
            AliasSet(*input, text.toStdString());
            return true;
        }
        if (item.column == Units) {
            const auto input = ItemGet(item.row);
            for (const Unit::Type unit : UnitsCompatible(UnitsAll(), input->UnitsSupported()))
                if (QString::fromStdString(UnitName(unit, true)) == item.text) {
                    input->DefUnitsSet(unit);
                    return true;
                }
            // Caught below, so a text that matches no compatible unit ends in the log and in
            // false.
            throw xstl::unavailable("unit");
        }
    } catch (const std::exception& e) {
        Plintho::Debug::Output(std::string("CInputReport::ItemEditEnd: ") + e.what() + "\n");
    }
    return false;
}

void CInputReport::ColorsSet(const std::map<unsigned short, std::uint32_t>& colours)
{
    // Nothing is painted here; DrainRun paints the rows when a drain delivers row colours.
    _core->ColorsSet(colours);
}

void CInputReport::DrainRun()
{
    // A drain may have been requested before the closing; it must not touch the core any more.
    if (_closed) return;
    // Reading the profile costs more than the rest of a drain: it is read
    // again once a second at the most.
    if (!_precisionsRead.isValid() || _precisionsRead.elapsed() >= PrecisionsMilliseconds) {
        const Profile::CProfile profile;
        _precisions.thermocouple =
            profile.IntegerGet(Profile::Settings, Profile::ThermocouplePrecision, ReportPrecisions::Default);
        _precisions.thermistor =
            profile.IntegerGet(Profile::Settings, Profile::ThermistorPrecision, ReportPrecisions::Default);
        _precisionsRead.start();
    }
    const ReportDrain drain = _core->Drain(_precisions);
    // Only the cells whose text changed are written and measured.
    const auto write = [this](int row, int column, const QString& text, bool widen) {
        QTableWidgetItem* cell = item(row, column);
        if (cell->text() == text) return;
        cell->setText(text);
        if (widen) Ui::ColumnWiden(*this, column, text);
    };
    for (const auto& [id, texts] : drain.values) {
        const int row = _core->RowOf(id);
        write(row, Value, QString::fromStdString(texts.value), true);
        write(row, Units, QString::fromStdString(texts.unit), true);
        // The time stamp column keeps its fixed width, so its texts are not measured.
        write(row, TimeStamp, QString::fromStdString(texts.time), false);
    }
    for (const auto& [id, alias] : drain.aliases) {
        const QString text = QString::fromStdString(alias);
        item(_core->RowOf(id), Alias)->setText(text);
        Ui::ColumnWiden(*this, Alias, text);
    }
    if (drain.rowColours) {
        for (int row = 0; row < rowCount() && row < static_cast<int>(drain.rowColours->size()); ++row) {
            // Red is in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green 128,
            // blue 255.
            const std::uint32_t word = (*drain.rowColours)[static_cast<std::size_t>(row)];
            item(row, Check)->setBackground(QColor(word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF));
        }
    }
}

void CInputReport::OnDocumentClosing()
{
    if (_closed) return;
    // The core is closed before the drain is stopped, because the core is what asks for drains.
    _core->Close();
    _closed = true;
    _drain.Stop();
    // Written while closing: the document stays as modified as it was.
    const bool modified = _document.IsModified();
    _document.ReportColumnWidthSet(columnWidth(Alias));
    _document.SetModifiedFlag(modified);
}

// Copies the whole table, not the selection, leaving out the check column.
void CInputReport::ClipboardCopy()
{
    std::vector<std::array<std::string, 4>> rows;
    for (int row = 0; row < rowCount(); ++row)
        rows.push_back({item(row, Alias)->text().toStdString(), item(row, Value)->text().toStdString(),
                        item(row, Units)->text().toStdString(), item(row, TimeStamp)->text().toStdString()});
    QApplication::clipboard()->setText(QString::fromStdString(ClipboardText(rows)));
}

bool CInputReport::viewportEvent(QEvent* event)
{
    // A click in column 0 goes to ItemClick alone, which decides the check.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = indexAt(mouse->position().toPoint());
        if (index.isValid() && index.column() == Check && mouse->button() == Qt::LeftButton) {
            ItemClick(CBaseReportView::ItemGet(index.row(), Check));
            // The event ends here, so the base view neither selects the cell nor starts an edit.
            // Other buttons and columns take the usual path.
            return true;
        }
    }
    return CBaseReportView::viewportEvent(event);
}

} // namespace Orvik::Quorvane::Input

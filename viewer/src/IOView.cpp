/*
 * Fills and runs the pane that lists a log's IOs with their plot check boxes, and opens databases
 * into the document it shares with the chart. Opening is a chain of path, readability check,
 * database check and filter dialog; only an accepted filter replaces the document's data, and
 * chart, list, point count, title and recent files then follow in that order. Clicks on the table
 * go to the list model, whose changes are applied to the chart and the check boxes together. The
 * recent files are kept in the profile, not in memory.
 */
#include "Viewer/IOView.h"

#include <algorithm>

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Chart/ChartWidget.h"
#include "LogDb/Connection.h"
#include "LogDb/DebugHook.h"
#include "Profile/Profile.h"
#include "Ui/TableLook.h"
#include "Ui/UiServices.h"
#include "Viewer/ChartView.h"
#include "Viewer/DbFilterDlg.h"
#include "Viewer/LogReader.h"
#include "Viewer/ViewerDoc.h"

namespace Orvik::Quorvane::Viewer {

namespace {

// Numbers count from 1 to RecentFiles, so the first key is the prefix followed by 1.
QString RecentKey(int number)
{
    return QString::fromLatin1(Profile::RecentFile) + QString::number(number);
}

// An empty list says what to do.
class CIOTable : public QTableWidget {
public:
    // The label is a child of the viewport, so it lies over the cells and not over the header.
    CIOTable(int rows, int columns, QWidget* parent)
        : QTableWidget(rows, columns, parent),
          _empty(new QLabel(QString::fromLatin1(CIOListModel::EmptyText), viewport()))
    {
        _empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        _empty->setAttribute(Qt::WA_TransparentForMouseEvents);
        _EmptyShow();
    }
    // Row counts must be set through here: a plain setRowCount would leave the label showing over
    // a filled list, or hidden over an empty one.
    void RowsSet(int rows)
    {
        setRowCount(rows);
        _EmptyShow();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QTableWidget::resizeEvent(event);
        // No layout manages the label, so it follows the viewport by hand, 8 pixels below the top
        // edge.
        _empty->setGeometry(viewport()->rect().adjusted(0, 8, 0, 0));
    }

private:
    void _EmptyShow() { _empty->setVisible(rowCount() == 0); }

    QLabel* _empty;
};

} // namespace

// Shared by CIOView::OpenDatabase and CMainFrame::OnExport, so both ask for the same kind of file.
Ui::FileRequest LogFileRequest()
{
    Ui::FileRequest request;
    request.caption = QStringLiteral("Open");
    request.initial = QStringLiteral("*.qvd");
    request.filter = QStringLiteral("Quorvane Database (*.qvd);;All Files (*)");
    request.defaultSuffix = QStringLiteral("qvd");
    return request;
}

// True means that the path was refused and the user has already been told why, so callers just
// stop.
bool CannotOpenShown(const QString& path)
{
    QString reason;
    if (const std::optional<std::string> notFile = Database::NotAFileReason(path.toStdString())) {
        reason = QString::fromStdString(*notFile) + QStringLiteral(".");
    } else {
        // Opening for reading is itself the test; the QFile closes again when it leaves this
        // scope.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) return false;
        reason = file.errorString();
    }
    Ui::MessageBox(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") + reason, Ui::Buttons::Ok,
                   Ui::Icon::Stop);
    return true;
}

// Empty entries are skipped, so gaps close up: with only keys 1 and 3 set, the result has two
// paths, at index 0 and 1.
QStringList RecentFilesGet()
{
    const Profile::CProfile profile(QString::fromLatin1(Profile::Viewer));
    QStringList files;
    for (int number = 1; number <= RecentFiles; ++number) {
        const QString path = profile.TextGet(Profile::RecentFileList, RecentKey(number));
        if (!path.isEmpty()) files << path;
    }
    return files;
}

// A path already listed keeps its place, nothing is written and the result is false. Paths are
// compared as exact strings.
bool RecentFileAdd(const QString& path)
{
    QStringList files = RecentFilesGet();
    if (files.contains(path)) return false;
    files.prepend(path);
    Profile::CProfile profile(QString::fromLatin1(Profile::Viewer));
    // With RecentFiles paths already kept, the prepended list is one too long and its last path is
    // not written. With a shorter list, the keys beyond its end are removed.
    for (int number = 1; number <= RecentFiles; ++number) {
        if (number <= files.size())
            profile.TextSet(Profile::RecentFileList, RecentKey(number), files[number - 1]);
        else
            profile.Remove(Profile::RecentFileList, RecentKey(number));
    }
    return true;
}

CIOView::CIOView(CQVViewerDoc& document, QWidget* parent)
    : QWidget(parent), _document(document), _list(new CIOTable(0, 3, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_list);
    _list->setHorizontalHeaderLabels({QStringLiteral("Plot"), QStringLiteral("IO"), QStringLiteral("Units")});
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setItemDelegate(new Ui::CCellDelegate(_list));
    _list->verticalHeader()->hide();
    // The check boxes need no more than their header: the room goes to the
    // names and units beside them in the narrow pane.
    _list->setColumnWidth(0, _list->horizontalHeader()->sectionSizeHint(0));
    _list->setColumnWidth(1, 80);
    _list->setColumnWidth(2, 60);
    // Has to follow the default widths above, which would otherwise overwrite what it restores.
    ListLayoutRestore(*_list);
    // A click in any column counts for the row. _Apply uses _chart without a test, so both click
    // handlers make it first.
    connect(_list, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (_chart) _Apply(_model.RowClick(row));
    });
    connect(_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int) {
        if (_chart) _Apply(_model.HeaderClick());
    });
}

// An empty path asks the user for one. False means that no file was chosen or that it failed a
// check; cancelling the filter dialog gives true, with the document left as it was.
bool CIOView::OpenDatabase(const QString& chosen)
{
    QString path = chosen;
    if (path.isEmpty()) {
        path = Ui::Services().FileOpen(LogFileRequest(), this);
        if (path.isEmpty()) return false;
    }
    if (CannotOpenShown(path)) return false;
    const std::filesystem::path file = path.toStdString();
    if (const std::optional<std::string> message = DatabaseCheck(file)) {
        Ui::MessageBox(QString::fromStdString(*message));
        return false;
    }
    CDbFilterDlg filter(file, Scan(file), _document.Data().rounding, this);
    if (Ui::DialogRun(filter) != QDialog::Accepted) return true;
    // Must come before the refreshes below: list, point count and title are all read from the
    // document.
    _document.DataTake(filter.DataTake());
    if (_chart) _chart->DataLoad();
    FillList();
    PointCountShow();
    emit TitleChanged(QString::fromStdString(_document.Data().TitleGet()));
    if (RecentFileAdd(path)) emit RecentChanged();
    return true;
}

// Rebuilds every row from the model; table row and model row share one index, which _Apply relies
// on.
void CIOView::FillList(bool keepMarks)
{
    _model.Fill(_document.Data(), keepMarks);
    const auto& rows = _model.Rows();
    // The cast holds because the constructor creates _list as a CIOTable.
    static_cast<CIOTable*>(_list)->RowsSet(static_cast<int>(rows.size()));
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const int r = static_cast<int>(row);
        const QColor colour = Chart::CChartWidget::ColorFrom(rows[row].colour);
        auto* check = new QTableWidgetItem();
        // Without ItemIsUserCheckable Qt does not toggle the box by itself, so a click changes it
        // only through the model and _Apply.
        check->setFlags(Qt::ItemIsEnabled);
        check->setCheckState(rows[row].plotted ? Qt::Checked : Qt::Unchecked);
        _list->setItem(r, 0, check);
        for (int column : {1, 2}) {
            auto* item = new QTableWidgetItem(QString::fromStdString(column == 1 ? rows[row].name : rows[row].symbol));
            item->setForeground(colour);
            _list->setItem(r, column, item);
        }
    }
    for (int column = 0; column < _list->columnCount(); ++column)
        Ui::ColumnFit(*_list, column);
    _PaneFit();
}

// Widens the pane until the columns fit, taking the room from the neighbouring pane. It does not
// narrow a pane that is already wide enough.
void CIOView::_PaneFit()
{
    auto* splitter = qobject_cast<QSplitter*>(parentWidget());
    const int index = splitter != nullptr ? splitter->indexOf(this) : -1;
    // Sizes are known once shown; showEvent comes back here. An empty list
    // keeps the pane as it was.
    if (index < 0 || !isVisible() || _list->rowCount() == 0) return;
    int columns = 0;
    for (int column = 0; column < _list->columnCount(); ++column)
        columns += _list->columnWidth(column);
    int scrollBar = 0;
    if (_list->verticalScrollBar()->isVisible()) scrollBar = _list->verticalScrollBar()->width();
    const int needed = columns + scrollBar + (width() - _list->viewport()->width());
    QList<int> sizes = splitter->sizes();
    int total = 0;
    for (int size : sizes)
        total += size;
    // At most half of the splitter goes to the list. With sizes 168 and 632 and 220 needed, the
    // cap is 400, so the list gets 220 and the other pane 580.
    const int fitted = std::min(needed, total / 2);
    if (fitted <= sizes[index]) return;
    const int other = index == 0 ? 1 : 0;
    if (other >= sizes.size()) return;
    sizes[other] -= fitted - sizes[index];
    sizes[index] = fitted;
    splitter->setSizes(sizes);
}

// A list filled before the window is shown, as with a path given at the start, is fitted here.
void CIOView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    _PaneFit();
}

void CIOView::PointCountShow()
{
    emit StatusText(QString::number(_document.Data().pointCount) + QStringLiteral(" Points"));
}

void CIOView::_Apply(const std::vector<CIOListModel::Change>& changes)
{
    for (const CIOListModel::Change& change : changes) {
        if (change.shown)
            _chart->SeriesShow(change.series);
        else
            _chart->SeriesHide(change.series);
        // The series number doubles as the row number: series 2 has its check box in row 2.
        if (QTableWidgetItem* item = _list->item(change.series, 0))
            item->setCheckState(change.shown ? Qt::Checked : Qt::Unchecked);
    }
}

// CMainFrame::closeEvent falls back on this width if the splitter reports no size for the list.
void CIOView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _document.listWidth = event->size().width();
    _document.listHeight = event->size().height();
}

} // namespace Orvik::Quorvane::Viewer

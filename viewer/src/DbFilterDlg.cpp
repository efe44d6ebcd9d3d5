/*
 * Lets the user choose what to load from a scanned log and loads it without blocking the window.
 * The constructor fills the controls from CDbFilterModel; OK reads them back, has the model
 * prepare a plan and starts one thread that runs Load. Thread and dialog share the progress, the
 * result and the _finished flag. A timer on the dialog's side polls them, and once the flag is set
 * it joins the thread, then closes the dialog or leaves it open for another try.
 */
#include "Viewer/DbFilterDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "LogDb/DebugHook.h"
#include "Profile/Profile.h"
#include "Ui/TableLook.h"
#include "Ui/UiServices.h"
#include "Viewer/Units.h"

namespace Orvik::Quorvane::Viewer {

namespace {

constexpr int ProgressMilliseconds = 100;
constexpr char NoPoints[] = "No data points in the selected time range.";
// The order is that of the model's statistics array: box i shows and sets statistics[i].
constexpr std::array<const char*, 6> StatisticNames = {"Instantaneous", "Average", "Stddev", "Max", "Min", "Spread"};

// The x axis falls back to minutes. The y units are set only when the profile holds them,
// otherwise they keep the initial state FilterDefaults gives them.
FilterDefaults DefaultsRead()
{
    const Profile::CProfile profile(QString::fromLatin1(Profile::Viewer));
    FilterDefaults defaults;
    defaults.xAxis = profile.IntegerGet(Profile::DefaultUnits, Profile::XAxis, Minutes);
    if (profile.Contains(Profile::DefaultUnits, Profile::YAxis))
        defaults.yAxis = profile.IntegerGet(Profile::DefaultUnits, Profile::YAxis, -1);
    if (profile.Contains(Profile::DefaultUnits, Profile::Y2Axis))
        defaults.y2Axis = profile.IntegerGet(Profile::DefaultUnits, Profile::Y2Axis, -1);
    return defaults;
}

QDate DateOf(const std::chrono::year_month_day& date)
{
    // Month and day convert to unsigned only by an explicit cast, and QDate wants int, hence the
    // two casts.
    return QDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                 static_cast<int>(static_cast<unsigned>(date.day())));
}

std::chrono::year_month_day DateFrom(const QDate& date)
{
    return std::chrono::year(date.year()) / date.month() / date.day();
}

// The position in the box is the position in the model's list, which is what _ControlsRead stores
// back, so entries must not be sorted or left out. The parent owns the box.
QComboBox* ListBox(const std::vector<std::string>& entries, int selected, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (const std::string& entry : entries)
        box->addItem(QString::fromStdString(entry));
    box->setCurrentIndex(selected);
    return box;
}

} // namespace

// The header state is binary and is kept as Base64 text. With nothing saved the list keeps the
// widths it already has.
void ListLayoutRestore(QTableWidget& list)
{
    const Profile::CProfile profile(QString::fromLatin1(Profile::Viewer));
    const QString state = profile.TextGet(Profile::Settings, Profile::ReportCtrl);
    if (!state.isEmpty()) list.horizontalHeader()->restoreState(QByteArray::fromBase64(state.toLatin1()));
}

void ListLayoutSave(const QTableWidget& list)
{
    Profile::CProfile profile(QString::fromLatin1(Profile::Viewer));
    profile.TextSet(Profile::Settings, Profile::ReportCtrl,
                    QString::fromLatin1(list.horizontalHeader()->saveState().toBase64()));
}

// The scan is moved into the model, so the body must read it through ScanGet() and not from the
// parameter.
CDbFilterDlg::CDbFilterDlg(const std::filesystem::path& path, ScanResult scan, bool rounding, QWidget* parent)
    : QDialog(parent), _model(path, std::move(scan), DefaultsRead(), rounding)
{
    setWindowTitle(QString::fromStdString(_model.CaptionGet()));
    auto* layout = new QVBoxLayout(this);

    // A log made on a stand-in, or one that may lack its latest rows, says so
    // before anything of it is loaded.
    const auto marks = LogMarks(_model.ScanGet().standInNote, _model.ScanGet().missingRowsNote);
    for (std::size_t mark = 0; mark < _notes.size(); ++mark) {
        _notes[mark] = new QLabel(QString::fromStdString(marks[mark].note), this);
        _notes[mark]->setWordWrap(true);
        _notes[mark]->setStyleSheet(QStringLiteral("color: #ff0000;"));
        _notes[mark]->setVisible(!marks[mark].note.empty());
        layout->addWidget(_notes[mark]);
    }

    _list = new QTableWidget(0, 3, this);
    _list->setHorizontalHeaderLabels({QStringLiteral("Acquire Data"), QStringLiteral("IO"), QStringLiteral("Unit")});
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    // setItemDelegate takes no ownership; the list deletes the delegate because it is its parent.
    _list->setItemDelegate(new Ui::CCellDelegate(_list));
    _list->verticalHeader()->hide();
    _list->setColumnWidth(1, 200);
    _list->horizontalHeader()->setStretchLastSection(true);
    // Comes after the columns and their default widths are set, so that a saved layout overrides
    // them.
    ListLayoutRestore(*_list);
    connect(_list, &QTableWidget::cellClicked, this, [this](int row, int) {
        _model.RowClick(static_cast<std::size_t>(row));
        _RowsShow();
    });
    connect(_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int) {
        _model.HeaderClick();
        _RowsShow();
    });
    layout->addWidget(_list, 4);

    auto* grid = new QGridLayout();
    // Six boxes fill two rows of three, box 4 at row 1, column 1, so the controls below start at
    // grid row 2.
    for (std::size_t box = 0; box < _statistics.size(); ++box) {
        _statistics[box] = new QCheckBox(QString::fromLatin1(StatisticNames[box]), this);
        _statistics[box]->setChecked(_model.statistics[box]);
        _statistics[box]->setEnabled(_model.StatisticEnabled(box));
        grid->addWidget(_statistics[box], static_cast<int>(box / 3), static_cast<int>(box % 3));
    }
    int line = 2;
    _total = new QLineEdit(QString::fromStdString(_model.TotalText()), this);
    _total->setReadOnly(true);
    grid->addWidget(new QLabel(QStringLiteral("Total Data Points"), this), line, 0);
    grid->addWidget(_total, line++, 1);
    _filter = new QCheckBox(QStringLiteral("Filter"), this);
    _n = new QLineEdit(QString::fromStdString(_model.nText), this);
    // The filter box starts unchecked and toggled fires only on a change, so the edit has to be
    // disabled here once.
    _n->setEnabled(false);
    connect(_filter, &QCheckBox::toggled, _n, &QLineEdit::setEnabled);
    grid->addWidget(_filter, line, 0);
    grid->addWidget(new QLabel(QStringLiteral("1 /"), this), line, 1, Qt::AlignRight);
    grid->addWidget(_n, line++, 2);

    _startDate = new QDateEdit(DateOf(_model.startDate), this);
    // The model holds times as seconds since midnight: 3661 shows as 01:01:01.
    _startTime = new QTimeEdit(QTime(0, 0).addSecs(static_cast<int>(_model.startTime.count())), this);
    _endDate = new QDateEdit(DateOf(_model.endDate), this);
    _endTime = new QTimeEdit(QTime(0, 0).addSecs(static_cast<int>(_model.endTime.count())), this);
    for (QDateTimeEdit* edit : {static_cast<QDateTimeEdit*>(_startTime), static_cast<QDateTimeEdit*>(_endTime)})
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    grid->addWidget(new QLabel(QStringLiteral("Start"), this), line, 0);
    grid->addWidget(_startDate, line, 1);
    grid->addWidget(_startTime, line++, 2);
    grid->addWidget(new QLabel(QStringLiteral("End"), this), line, 0);
    grid->addWidget(_endDate, line, 1);
    grid->addWidget(_endTime, line++, 2);

    _x = ListBox(_model.xList, _model.xIndex, this);
    _round = new QCheckBox(QString::fromStdString(_model.RoundingCaption()), this);
    _round->setChecked(_model.rounding);
    _round->setEnabled(_model.RoundingEnabled());
    grid->addWidget(new QLabel(QStringLiteral("X Axis"), this), line, 0);
    grid->addWidget(_x, line, 1);
    grid->addWidget(_round, line++, 2);
    _y = ListBox(_model.yList, _model.yIndex, this);
    _y2 = ListBox(_model.y2List, _model.y2Index, this);
    grid->addWidget(new QLabel(QStringLiteral("Y Axis"), this), line, 0);
    grid->addWidget(_y, line++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y2 Axis"), this), line, 0);
    grid->addWidget(_y2, line++, 1);
    layout->addLayout(grid, 5);

    _bar = new QProgressBar(this);
    _bar->setRange(0, 100);
    _bar->setValue(0);
    layout->addWidget(_bar);
    auto* buttons = new QHBoxLayout();
    _stop = new QPushButton(QStringLiteral("&Stop"), this);
    _exit = new QPushButton(QStringLiteral("&Exit"), this);
    _ok = new QPushButton(QStringLiteral("&OK"), this);
    _ok->setDefault(true);
    buttons->addStretch();
    for (QPushButton* button : {_stop, _exit, _ok})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    // Only raises the flag and returns. The timer collects the outcome once the thread has ended,
    // and the dialog stays open. Without a load there is no progress object and the click does
    // nothing.
    connect(_stop, &QPushButton::clicked, this, [this] {
        if (_progress) _progress->stop = true;
    });
    connect(_exit, &QPushButton::clicked, this, &CDbFilterDlg::reject);
    connect(_ok, &QPushButton::clicked, this, &CDbFilterDlg::accept);

    // Sets the interval only; accept starts the timer.
    _timer.setInterval(ProgressMilliseconds);
    connect(&_timer, &QTimer::timeout, this, &CDbFilterDlg::_Tick);
    _RowsShow();
    resize(420, 520);
}

// The thread writes to members of this object, and destroying a std::thread that is still joinable
// ends the program, so it is joined before the members go.
CDbFilterDlg::~CDbFilterDlg()
{
    _Wait();
}

void CDbFilterDlg::_RowsShow()
{
    const auto& inputs = _model.Inputs();
    // Runs after each click. setItem deletes the item it replaces, so no old rows pile up.
    _list->setRowCount(static_cast<int>(inputs.size()));
    for (std::size_t row = 0; row < inputs.size(); ++row) {
        const int r = static_cast<int>(row);
        auto* check = new QTableWidgetItem();
        // Without the user-checkable flag a click cannot flip the mark by itself; the mark changes
        // only through the model and a redraw.
        check->setFlags(Qt::ItemIsEnabled);
        check->setCheckState(_model.RowChecked(row) ? Qt::Checked : Qt::Unchecked);
        _list->setItem(r, 0, check);
        _list->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(inputs[row].alias)));
        _list->setItem(r, 2, new QTableWidgetItem(QString::fromStdString(UnitName(inputs[row].unit))));
    }
}

// The reverse of what the constructor does, needed before Prepare because edits in these controls
// do not reach the model on their own.
void CDbFilterDlg::_ControlsRead()
{
    for (std::size_t box = 0; box < _statistics.size(); ++box)
        _model.statistics[box] = _statistics[box]->isChecked();
    _model.filter = _filter->isChecked();
    _model.nText = _n->text().trimmed().toStdString();
    _model.startDate = DateFrom(_startDate->date());
    _model.endDate = DateFrom(_endDate->date());
    _model.startTime = std::chrono::seconds(QTime(0, 0).secsTo(_startTime->time()));
    _model.endTime = std::chrono::seconds(QTime(0, 0).secsTo(_endTime->time()));
    _model.xIndex = _x->currentIndex();
    _model.rounding = _round->isChecked();
    _model.yIndex = _y->currentIndex();
    _model.y2Index = _y2->currentIndex();
}

// Starts the load but does not close the dialog; _LoadEnd does that when the load succeeds. A
// second call during a load is ignored, since assigning to a joinable std::thread would end the
// program. When Prepare returns a message, it is shown and nothing starts.
void CDbFilterDlg::accept()
{
    if (Loading()) return;
    _ControlsRead();
    if (const std::optional<std::string> message = _model.Prepare(_plan)) {
        Ui::MessageBox(QString::fromStdString(*message));
        return;
    }
    _ok->setEnabled(false);
    _bar->setValue(0);
    _progress = std::make_unique<LoadProgress>();
    _result = std::make_unique<LoadResult>();
    // Must be cleared before the thread starts: a flag left true by an earlier load would have the
    // first tick join at once and freeze the window until the load ends.
    _finished = false;
    // The thread works on its own copy of the request and on raw pointers, so _progress and
    // _result must not be reset before it is joined. It touches no widget. _finished is set last,
    // so whoever sees it true finds the result complete.
    _thread = std::thread([this, request = _plan.request, progress = _progress.get(), result = _result.get()] {
        *result = Load(request, *progress);
        _finished = true;
    });
    _timer.start();
}

void CDbFilterDlg::_Tick()
{
    // The percentage is read first because _LoadEnd deletes the progress object.
    if (_progress) _bar->setValue(_progress->PercentGet());
    if (_finished) _LoadEnd();
}

// The stop flag goes up before the join, which otherwise would last for the whole load. The
// joinable check allows a call with no load, or a second one, as when the destructor follows
// reject.
void CDbFilterDlg::_Wait()
{
    if (_progress) _progress->stop = true;
    if (_thread.joinable()) _thread.join();
    _timer.stop();
}

void CDbFilterDlg::_LoadEnd()
{
    // The result belongs to the thread until it is joined. The flag is already set, so the wait is
    // short.
    _thread.join();
    _timer.stop();
    _ok->setEnabled(true);
    // The result moves to a local and both shared objects are dropped before the outcome is
    // handled, so the dialog is ready for another OK when it stays open.
    LoadResult result = std::move(*_result);
    _result.reset();
    _progress.reset();
    switch (result.status) {
    case LoadResult::Status::Done: {
        // Uses up the plan as well as the result; a later accept has Prepare fill _plan again.
        _data = DataMake(std::move(_plan), std::move(result));
        Profile::CProfile profile(QString::fromLatin1(Profile::Viewer));
        // The axis choices are saved only after a successful load and become the defaults
        // DefaultsRead gives the next dialog.
        profile.IntegerSet(Profile::DefaultUnits, Profile::XAxis, _data.xChoice);
        profile.IntegerSet(Profile::DefaultUnits, Profile::YAxis, _data.yUnit);
        profile.IntegerSet(Profile::DefaultUnits, Profile::Y2Axis, _data.y2Unit);
        // The base class method is named outright, because a plain accept() would start another
        // load.
        QDialog::accept();
        return;
    }
    // No points, a failure and a stop all leave the dialog open, so the user can change the
    // choices and press OK again.
    case LoadResult::Status::NoPoints:
        Ui::MessageBox(QString::fromLatin1(NoPoints));
        return;
    case LoadResult::Status::Failed:
        Ui::MessageBox(QString::fromStdString(result.error));
        return;
    case LoadResult::Status::Stopped:
        _bar->setValue(0);
        return;
    }
}

// Exit and Escape both end here. The wait comes before the resets, since the thread writes to both
// objects until it ends.
void CDbFilterDlg::reject()
{
    _Wait();
    _result.reset();
    _progress.reset();
    QDialog::reject();
}

} // namespace Orvik::Quorvane::Viewer

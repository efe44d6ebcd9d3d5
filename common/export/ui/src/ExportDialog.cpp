/*
 * Shows the export options of a log in a modal dialog and moves values between its Qt controls and
 * a CExportDialogModel, which holds the state and makes the decisions. The constructor fills the
 * widgets from the model and connects their signals; from then on a handler changes the model
 * first and then calls a _...Show method to bring the widgets back in line with it. Some controls
 * have no handler, so _ControlsRead collects all values before the chooser opens and when OK is
 * pressed. OK passes the model's check and up to two questions before the values are applied and
 * the dialog closes.
 */
#include "Export/ExportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "Ui/TableLook.h"
#include "Ui/UiServices.h"

namespace Orvik::Quorvane::Database {

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The calendar types convert explicitly only, and month and day only to unsigned, hence the double
// casts.
QDate DateOf(const std::chrono::year_month_day& date)
{
    return QDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                 static_cast<int>(static_cast<unsigned>(date.day())));
}

// The leading std::chrono::year makes both slashes calendar operators; with a plain int in front
// they would be integer divisions.
std::chrono::year_month_day DateFrom(const QDate& date)
{
    return std::chrono::year(date.year()) / date.month() / date.day();
}

// Seconds since midnight become a clock time: 5415 gives 01:30:15. QTime wraps at a full day, so
// 86400 would show as 00:00:00.
QTime TimeOf(std::chrono::seconds time)
{
    return QTime(0, 0).addSecs(static_cast<int>(time.count()));
}

// Inverse of TimeOf, with a result from 0 to 86399; 01:30:15 gives 5415.
std::chrono::seconds TimeFrom(const QTime& time)
{
    return std::chrono::seconds(QTime(0, 0).secsTo(time));
}

// The position ties a name to the model's statistics[box] and StatisticBits[box], so the order
// must match there: "Max" at index 3 belongs to bit 8.
constexpr const char* StatisticNames[] = {"Instantaneous", "Average", "Stddev", "Max", "Min", "Spread"};

} // namespace

// The model keeps a reference to the options, which therefore must outlive the dialog. Each
// control gets its initial value before its signal is connected, so that filling the dialog does
// not run the handlers.
CExportDialog::CExportDialog(ExportOptions& options, std::int32_t entries, const std::string& logName,
                             const std::string& note, QWidget* parent)
    : QDialog(parent), _model(options, entries, logName, note)
{
    setWindowTitle(Text(_model.Caption()));
    setModal(true);

    _list = new QTableWidget(0, 2, this);
    _list->setHorizontalHeaderLabels({QStringLiteral("Select All"), QStringLiteral("Input/Output")});
    _list->horizontalHeader()->setStretchLastSection(true);
    _list->horizontalHeader()->setSectionsClickable(true);
    _list->verticalHeader()->hide();
    // Row numbers are passed to the model as channel indexes; sorting would move rows and make a
    // click toggle a different channel.
    _list->setSortingEnabled(false);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Which channels are chosen is kept in the model and shown by the check marks, so Qt's own
    // selection stays off.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setItemDelegate(new Ui::CCellDelegate(_list));
    _list->installEventFilter(this);
    if (_model.Palette()) {
        QPalette palette = _list->palette();
        palette.setColor(QPalette::Base, QColor(0xC0D8C0));
        // Must come before Text is set: setColor without a group covers the disabled group too, so
        // a later read would return the new text colour instead of the disabled one.
        palette.setColor(QPalette::PlaceholderText, palette.color(QPalette::Disabled, QPalette::Text));
        palette.setColor(QPalette::Highlight, QColor(0xD0C0C0));
        palette.setColor(QPalette::Text, QColor(0x804000));
        _list->setPalette(palette);
    }
    for (const std::string& alias : _model.Rows()) {
        const int row = _list->rowCount();
        _list->insertRow(row);
        auto* check = new QTableWidgetItem();
        // Shows Qt's check indicator; only the model toggles it (a click on
        // the row), so a key or a click on the indicator cannot set it apart.
        check->setFlags(Qt::ItemIsEnabled);
        _list->setItem(row, 0, check);
        auto* name = new QTableWidgetItem(Text(alias));
        name->setFlags(Qt::ItemIsEnabled);
        name->setData(Qt::UserRole, row);
        _list->setItem(row, 1, name);
    }
    _RowsShow();
    Ui::ColumnFit(*_list, 0);
    // A click in either column toggles the row.
    connect(_list, &QTableWidget::cellClicked, this, [this](int row, int) {
        _model.RowClick(row);
        _RowsShow();
    });
    connect(_list->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section != 0) return;
        _model.HeaderClick();
        _RowsShow();
    });

    _controls = new QWidget(this);
    auto* grid = new QGridLayout(_controls);
    int line = 0;
    _format = new QComboBox(_controls);
    for (const auto& [description, code] : _model.Formats())
        _format->addItem(Text(description), code);
    _format->setCurrentIndex(_model.FormatIndex());
    // Connected only after filling and selecting: the first addItem of an empty box already emits
    // currentIndexChanged(0), which would replace the model's selection and reach _location before
    // it exists.
    connect(_format, &QComboBox::currentIndexChanged, this, [this](int index) {
        _model.FormatSelect(index);
        _LocationShow();
        _LocationTipShow();
    });
    grid->addWidget(new QLabel(QStringLiteral("Type"), _controls), line, 0);
    grid->addWidget(_format, line++, 1, 1, 3);

    _location = new QLineEdit(Text(_model.location), _controls);
    _browse = new QPushButton(QStringLiteral("..."), _controls);
    connect(_browse, &QPushButton::clicked, this, &CExportDialog::_Browse);
    grid->addWidget(new QLabel(QStringLiteral("Location"), _controls), line, 0);
    grid->addWidget(_location, line, 1, 1, 2);
    grid->addWidget(_browse, line++, 3);
    // Runs on each keystroke and only stores the text and renews the tip; the extension is left
    // alone until editing ends.
    connect(_location, &QLineEdit::textChanged, this, [this](const QString& text) {
        _model.location = text.toStdString();
        _LocationTipShow();
    });
    connect(_location, &QLineEdit::editingFinished, this, [this] {
        _model.LocationFit();
        _LocationShow();
    });

    _description = new QLineEdit(Text(_model.description), _controls);
    // Counts UTF-16 units, so a character outside the basic plane uses two of the 32.
    _description->setMaxLength(static_cast<int>(CExportDialogModel::DescriptionCharacters));
    grid->addWidget(new QLabel(QStringLiteral("Description"), _controls), line, 0);
    grid->addWidget(_description, line++, 1, 1, 3);
    // The location can follow the description, so the model is fitted before the edit is
    // refreshed. The tip is renewed separately because _LocationShow triggers no signal when the
    // location stays the same.
    connect(_description, &QLineEdit::textChanged, this, [this](const QString& text) {
        _model.description = text.toStdString();
        _model.DescriptionFit();
        _LocationShow();
        _LocationTipShow();
    });
    _LocationTipShow();

    _elapsed = new QCheckBox(QStringLiteral("Show Elapsed"), _controls);
    _elapsed->setChecked(_model.elapsed);
    _unit = new QComboBox(_controls);
    // The position in this list is stored as unitIndex, so reordering the entries would change the
    // unit that gets exported.
    _unit->addItems({QStringLiteral("Days"), QStringLiteral("Hours"), QStringLiteral("Minutes"),
                     QStringLiteral("Seconds")});
    _unit->setCurrentIndex(_model.unitIndex);
    grid->addWidget(_elapsed, line, 0);
    grid->addWidget(_unit, line++, 1);

    const auto timeEdit = [this](std::chrono::seconds time) {
        auto* edit = new QTimeEdit(TimeOf(time), _controls);
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return edit;
    };
    _startDate = new QDateEdit(DateOf(_model.startDate), _controls);
    _startTime = timeEdit(_model.startTime);
    _endDate = new QDateEdit(DateOf(_model.endDate), _controls);
    _endTime = timeEdit(_model.endTime);
    grid->addWidget(new QLabel(QStringLiteral("Start Time"), _controls), line, 0);
    grid->addWidget(_startDate, line, 1);
    grid->addWidget(_startTime, line++, 2);
    grid->addWidget(new QLabel(QStringLiteral("End Time"), _controls), line, 0);
    grid->addWidget(_endDate, line, 1);
    grid->addWidget(_endTime, line++, 2);

    _filter = new QCheckBox(QStringLiteral("Filter"), _controls);
    _filter->setChecked(_model.everyNth);
    _oneOver = new QLabel(QStringLiteral("1 / "), _controls);
    _n = new QLineEdit(Text(_model.nText), _controls);
    _readings = new QLabel(QStringLiteral("Readings"), _controls);
    grid->addWidget(_filter, line, 0);
    grid->addWidget(_oneOver, line, 1, Qt::AlignRight);
    grid->addWidget(_n, line, 2);
    grid->addWidget(_readings, line++, 3);

    auto* boxes = new QHBoxLayout();
    for (std::size_t box = 0; box < _statistics.size(); ++box) {
        _statistics[box] = new QCheckBox(QString::fromLatin1(StatisticNames[box]), _controls);
        _statistics[box]->setChecked(_model.statistics[box]);
        // Disabling leaves the check mark as it is; _ControlsRead still reads a disabled box.
        _statistics[box]->setEnabled(_model.StatisticEnabled(box));
        boxes->addWidget(_statistics[box]);
    }
    grid->addLayout(boxes, line++, 0, 1, 4);

    _ok = new QPushButton(QStringLiteral("Ok"), _controls);
    _ok->setDefault(true);
    _cancel = new QPushButton(QStringLiteral("Cancel"), _controls);
    connect(_ok, &QPushButton::clicked, this, &CExportDialog::accept);
    connect(_cancel, &QPushButton::clicked, this, &CExportDialog::reject);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(_ok);
    buttons->addWidget(_cancel);
    grid->addLayout(buttons, line++, 0, 1, 4);

    connect(_elapsed, &QCheckBox::toggled, this, [this](bool on) {
        _model.elapsed = on;
        _EnablingShow();
    });
    connect(_filter, &QCheckBox::toggled, this, [this](bool on) {
        _model.everyNth = on;
        _EnablingShow();
    });
    _EnablingShow();
    resize(520, 620);
}

// Rewrites every row, since a click on the header can change them all. Needs the column 0 items
// that the constructor creates.
void CExportDialog::_RowsShow()
{
    for (int row = 0; row < _list->rowCount(); ++row)
        _list->item(row, 0)->setCheckState(_model.RowSelected(row) ? Qt::Checked : Qt::Unchecked);
}

// setText emits textChanged, whose handler stores the same text in the model and renews the tip;
// it does not call back here, so there is no loop.
void CExportDialog::_LocationShow()
{
    // Set only when it changed: the cursor stays where the user left it.
    const QString location = Text(_model.location);
    if (_location->text() != location) _location->setText(location);
}

void CExportDialog::_LocationTipShow()
{
    _location->setToolTip(Text(_model.LocationTip()));
}

void CExportDialog::_EnablingShow()
{
    _unit->setEnabled(_model.UnitEnabled());
    for (QWidget* widget : {static_cast<QWidget*>(_oneOver), static_cast<QWidget*>(_n),
                            static_cast<QWidget*>(_readings)})
        widget->setEnabled(_model.FilterEnabled());
}

// The list and the controls are in no layout of the dialog, so they are placed by hand here. The
// controls start 5 pixels below the list and take the remaining height: a list at y 5 with height
// 238 puts them at 248.
void CExportDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const auto rect = _model.ListRect(width(), height());
    _list->setGeometry(rect.x, rect.y, rect.width, rect.height);
    const int top = rect.y + rect.height + 5;
    _controls->setGeometry(0, top, width(), height() - top);
}

// Arrow keys on the list move the model's focus cell, and the table then follows it. Returning
// true keeps the table from also moving its current cell; other keys take their normal way.
bool CExportDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _list && event->type() == QEvent::KeyPress) {
        static constexpr std::pair<int, char> Codes[] = {
            {Qt::Key_Down, 'D'}, {Qt::Key_Left, 'L'}, {Qt::Key_Right, 'R'}, {Qt::Key_Up, 'U'}};
        const int key = static_cast<QKeyEvent*>(event)->key();
        for (const auto& [code, letter] : Codes) {
            if (key != code) continue;
            _model.FocusMove(letter);
            const auto [row, column] = _model.FocusGet();
            // NoUpdate moves the current cell without touching the selection.
            _list->setCurrentCell(row, column, QItemSelectionModel::NoUpdate);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Dates, times, the unit, n and the statistics reach the model only through this method, so it
// must run before the model uses them.
void CExportDialog::_ControlsRead()
{
    _model.location = _location->text().toStdString();
    _model.description = _description->text().toStdString();
    _model.elapsed = _elapsed->isChecked();
    _model.unitIndex = _unit->currentIndex();
    _model.everyNth = _filter->isChecked();
    // Blanks around the number are dropped: " 10 " is stored as "10".
    _model.nText = _n->text().trimmed().toStdString();
    _model.startDate = DateFrom(_startDate->date());
    _model.startTime = TimeFrom(_startTime->time());
    _model.endDate = DateFrom(_endDate->date());
    _model.endTime = TimeFrom(_endTime->time());
    for (std::size_t box = 0; box < _statistics.size(); ++box)
        _model.statistics[box] = _statistics[box]->isChecked();
}

// A folder chooser that returns no value leaves the location as it was.
void CExportDialog::_Browse()
{
    _ControlsRead();
    const CExportDialogModel::BrowseRequest request = _model.Browse();
    if (request.folder) {
        const std::optional<QString> chosen = Ui::Services().FolderChoose(Text(request.title), Text(request.initial), this);
        if (chosen) _model.BrowseChosen(chosen->toStdString());
    } else {
        Ui::FileRequest file;
        file.initial = Text(request.initial);
        file.filter = Text(request.filter);
        file.defaultSuffix = Text(request.suffix);
        // OK asks before an existing file is replaced.
        file.confirmOverwrite = false;
        _model.BrowseChosen(Ui::Services().FileSave(file, this).toStdString());
    }
    _LocationShow();
}

// The location is fitted and shown first, so that the check, the questions and Apply all deal with
// the name the user sees. A failed check or any answer other than Yes returns early, which keeps
// the dialog open with its entries.
void CExportDialog::accept()
{
    _ControlsRead();
    _model.LocationFit();
    _LocationShow();
    if (const auto message = _model.OkCheck()) {
        Ui::MessageBox(Text(*message));
        return;
    }
    if (const auto question = _model.NoteQuestion()) {
        if (Ui::MessageBox(Text(*question), Ui::Buttons::YesNo, Ui::Icon::Warning) != Ui::Button::Yes) return;
    }
    if (const auto question = _model.OverwriteQuestion()) {
        if (Ui::MessageBox(Text(*question), Ui::Buttons::YesNo, Ui::Icon::Question) != Ui::Button::Yes) return;
    }
    // Comes after the last early return, so a refused export does not get this far; Apply relies
    // on OkCheck having passed.
    _model.Apply();
    QDialog::accept();
}

} // namespace Orvik::Quorvane::Database

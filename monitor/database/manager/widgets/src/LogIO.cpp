/*
 * Lets the user choose the channels, units, interval and statistics of a log, and supplies the
 * choice with the inputs and scan intervals of the running engine. The widgets decide nothing
 * themselves: a click goes to the model, and the rows or the mode controls are then redrawn from
 * it, so a table row number is also the model's row number. The interval box, its unit and the
 * statistics boxes are read only on acceptance, and a refusal by the model keeps the dialog open.
 * Settings that already name channels open read-only.
 */
#include "LogManager/LogIO.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CellMove.h"
#include "HAL/Device.h"
#include "Shell/DeviceAccess.h"
#include "Shell/Engine.h"
#include "Shell/Units.h"
#include "Ui/TableLook.h"
#include "Ui/UiServices.h"
#include "io/AIO.h"

namespace Orvik::Quorvane::Database {

namespace {

// The control's number in decimal becomes its object name, so a widget can be found by the same id
// the model uses. Returning the widget lets it be created, named and assigned in one expression.
template <class W> W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// Indexed with the same i as CLogIOModel::StatisticControls and the model's statistics, so the
// orders must agree. The position is also the bit in the stored mask: Max at index 3 is the bit
// worth 8.
constexpr const char* StatisticNames[] = {"Instantaneous", "Average", "Stddev", "Max", "Min", "Spread"};
constexpr int UnitColumnWidth = 65;

} // namespace

// Without an engine the result is empty rather than an error. Inputs hidden from the user are
// kept, with their flag: the model leaves them out for a new log but still shows them when an
// existing log has them as channels.
std::vector<LogIOInput> CEngineLogIOSource::InputsGet()
{
    std::vector<LogIOInput> inputs;
    IEngine* engine = CDeviceAccess::EngineGet();
    if (engine == nullptr) return inputs;
    std::vector<xstl::handle<IO::AIO>> points;
    engine->NodeEnumerate(points);
    for (const auto& point : points) {
        LogIOInput input;
        input.id = point->tessel::Property::id<IO::AIO, unsigned short>::get();
        input.alias = point->tessel::Property::alias<IO::AIO>::get();
        input.defaultUnit = point->DefUnitsGet();
        input.supported = point->UnitsSupported();
        input.visible = point->IsUserVisible();
        inputs.push_back(input);
    }
    return inputs;
}

// Values of zero or less are passed on as they are, since the model filters them. The order counts
// too: the model takes the first positive value as the Direct interval.
std::vector<double> CEngineLogIOSource::ScanIntervalsGet()
{
    std::vector<double> scans;
    if (IEngine* engine = CDeviceAccess::EngineGet())
        for (const auto& device : engine->ConnectionEnumerate())
            scans.push_back(device->GetScanInterval());
    return scans;
}

// The model is built before the body runs because the widgets take their first state from it. It
// works directly on the caller's info, so info and source must outlive the dialog.
CLogIO::CLogIO(CQuorvaneDb::Info& info, const std::map<std::uint16_t, std::string>& storedAliases, ILogIOSource& source,
               QWidget* parent)
    : QDialog(parent), _model(info, storedAliases, source)
{
    setWindowTitle(CLogIOModel::Caption);
    _channels = new QTableWidget(0, 3);
    _channels->setObjectName(QStringLiteral("channels"));
    _channels->setHorizontalHeaderLabels(
        {QStringLiteral("Select All"), QStringLiteral("Input/Output"), QStringLiteral("Units")});
    _channels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _channels->setSelectionMode(QAbstractItemView::SingleSelection);
    _channels->setItemDelegate(new Ui::CCellDelegate(_channels));
    _channels->verticalHeader()->hide();
    _channels->horizontalHeader()->setSectionResizeMode(AliasColumn, QHeaderView::Stretch);
    _channels->setColumnWidth(UnitColumn, UnitColumnWidth);
    _channels->installEventFilter(this);
    connect(_channels, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column != SelectColumn) return;
        _model.ChannelToggle(static_cast<std::size_t>(row));
        _RowsShow();
    });
    connect(_channels, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == UnitColumn) UnitEditBegin(row);
    });
    connect(_channels->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column != SelectColumn) return;
        _model.SelectAllClick();
        _RowsShow();
    });

    _modeGroup = Named(new QGroupBox(QStringLiteral("Mode")), CLogIOModel::ModeGroup);
    _timed = Named(new QRadioButton(QStringLiteral("Timed")), CLogIOModel::Timed);
    _direct = Named(new QRadioButton(QStringLiteral("Direct")), CLogIOModel::Direct);
    auto* modeLayout = new QVBoxLayout(_modeGroup);
    modeLayout->addWidget(_timed);
    modeLayout->addWidget(_direct);
    // The clicked signal comes from the user and not from setChecked, so _ModeShow can set the
    // buttons without calling these handlers again.
    connect(_timed, &QRadioButton::clicked, this, [this] {
        _model.TimedChoose();
        _ModeShow();
    });
    connect(_direct, &QRadioButton::clicked, this, [this] {
        _model.DirectChoose();
        _ModeShow();
    });

    _intervalGroup = Named(new QGroupBox(QStringLiteral("Interval")), CLogIOModel::IntervalGroup);
    _interval = Named(new QLineEdit, CLogIOModel::Interval);
    _unit = Named(new QComboBox, CLogIOModel::IntervalUnit);
    // The box's index is handed to the model as the unit number, so the names must stay in the
    // model's order: index 0 is read as days and index 4 as milliseconds.
    for (const char* name : CLogIOModel::UnitNames)
        _unit->addItem(QString::fromLatin1(name));
    auto* intervalLayout = new QHBoxLayout(_intervalGroup);
    intervalLayout->addWidget(_interval);
    intervalLayout->addWidget(_unit);

    auto* statisticsLayout = new QHBoxLayout;
    for (std::size_t i = 0; i < _statistics.size(); ++i) {
        _statistics[i] =
            Named(new QCheckBox(QString::fromLatin1(StatisticNames[i])), CLogIOModel::StatisticControls[i]);
        _statistics[i]->setChecked(_model.StatisticsGet()[i]);
        statisticsLayout->addWidget(_statistics[i]);
    }

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole)->setDefault(true);
    _cancel = buttons->addButton(QDialogButtonBox::Cancel);
    // The accept slot is virtual, so Ok reaches CLogIO::accept and its checks before the dialog
    // can close.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(_channels, 0, 0, 1, 3);
    grid->setRowStretch(0, 7);
    grid->addLayout(statisticsLayout, 1, 0, 1, 3);
    grid->addWidget(_modeGroup, 2, 0);
    grid->addWidget(_intervalGroup, 2, 1);
    grid->addWidget(buttons, 2, 2);

    _interval->setText(QString::fromStdString(_model.IntervalTextGet()));
    _RowsShow();
    _ModeShow();
    // Must follow _ModeShow, which sets the interval group's enabled state from the model and
    // would undo this. Ok stays available and simply closes, because a read-only model accepts
    // without writing anything.
    if (_model.ReadOnlyGet()) {
        for (QWidget* control : std::initializer_list<QWidget*>{_modeGroup, _intervalGroup, _timed, _direct})
            control->setEnabled(false);
        for (QCheckBox* box : _statistics)
            box->setEnabled(false);
        _cancel->hide();
    }
    (_model.DirectGet() ? _direct : _timed)->setFocus();
}

// Fills the table anew from the model. The table deletes an item when setItem replaces it, so no
// item pointer may be kept across this call.
void CLogIO::_RowsShow()
{
    const auto& rows = _model.RowsGet();
    _channels->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const CLogIOModel::Row& row = rows[static_cast<std::size_t>(i)];
        auto* check = new QTableWidgetItem;
        // The item is deliberately not user-checkable: the click handler toggles the model and
        // redraws, and a toggle by Qt itself would come on top of that.
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        check->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
        check->setData(Qt::UserRole, row.id);
        _channels->setItem(i, SelectColumn, check);
        _channels->setItem(i, AliasColumn, new QTableWidgetItem(QString::fromStdString(row.alias)));
        _channels->setItem(i, UnitColumn, new QTableWidgetItem(QString::fromStdString(UnitName(row.unit, true))));
    }
    // The column is never narrower than its names: the list's font may be wider than the one it was sized for.
    _channels->resizeColumnToContents(UnitColumn);
    _channels->setColumnWidth(UnitColumn, std::max(UnitColumnWidth, _channels->columnWidth(UnitColumn)));
}

void CLogIO::_ModeShow()
{
    const bool direct = _model.DirectGet();
    (direct ? _direct : _timed)->setChecked(true);
    _interval->setText(QString::fromStdString(_model.IntervalTextGet()));
    _unit->setCurrentIndex(_model.IntervalUnitGet());
    const bool enabled = _model.IntervalEnabledGet();
    _interval->setEnabled(enabled);
    _unit->setEnabled(enabled);
    _intervalGroup->setEnabled(enabled);
}

// Puts a drop-down list of the compatible units over the unit cell. Returns null, with the cell
// unchanged, for a row out of range or when there is nothing to offer.
QComboBox* CLogIO::UnitEditBegin(int row)
{
    if (row < 0 || row >= _channels->rowCount()) return nullptr;
    std::vector<std::string> names;
    try {
        names = _model.UnitsOffered(static_cast<std::size_t>(row));
    } catch (const std::exception&) {
        return nullptr; // no unit in common with the offered ones
    }
    if (names.empty()) return nullptr;
    auto* list = new QComboBox;
    for (const std::string& name : names)
        list->addItem(QString::fromStdString(name));
    const QString current = _channels->item(row, UnitColumn)->text();
    // Preselects the first name that begins with the shown unit, ignoring case. Without a match
    // the list stays on its first entry.
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i).startsWith(current, Qt::CaseInsensitive)) {
            list->setCurrentIndex(i);
            break;
        }
    // The activated signal also fires when the user picks the entry already selected, so choosing
    // the same unit closes the list as well.
    connect(list, &QComboBox::activated, this,
            [this, row, list](int index) { _UnitEditEnd(row, list->itemText(index)); });
    _channels->setCellWidget(row, UnitColumn, list);
    list->setFocus();
    return list;
}

// The text is a separate string, not a reference into the list, so it stays valid once the list is
// taken out. If the model refuses the unit, the redraw simply shows the old one again.
void CLogIO::_UnitEditEnd(int row, const QString& text)
{
    _channels->removeCellWidget(row, UnitColumn);
    _model.UnitEdit(static_cast<std::size_t>(row), text.toStdString());
    _RowsShow();
}

// Returning true keeps a key that CellMove has handled from reaching the table, which would
// otherwise act on it a second time.
bool CLogIO::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _channels && event->type() == QEvent::KeyPress &&
        CellMove(*_channels, static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Channels and units are already in the model from earlier clicks, so only the remaining controls
// are collected here. A returned text is the reason for refusal and leaves the dialog open for
// correction.
void CLogIO::accept()
{
    CLogIOModel::Controls controls;
    controls.interval = _interval->text().toStdString();
    controls.unit = _unit->currentIndex();
    for (std::size_t i = 0; i < _statistics.size(); ++i)
        controls.statistics[i] = _statistics[i]->isChecked();
    if (const auto refused = _model.Ok(controls)) {
        Ui::MessageBox(QString::fromStdString(*refused));
        return;
    }
    QDialog::accept();
}

} // namespace Orvik::Quorvane::Database

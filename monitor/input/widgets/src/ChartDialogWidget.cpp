/*
 * Builds the chart settings dialog by hand and keeps its controls in step with a logic object that
 * does the calculating. An edit goes through Run_: the controls are read as plain text, a logic
 * handler takes them, and if it accepts, ControlsWrite_ and DisplayRefresh_ write the results
 * back. OK reads the controls once more and closes the dialog only when the logic refuses nothing.
 */
#include "Input/ChartDialogWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "Ui/UiServices.h"

namespace Orvik::Quorvane::Input {

namespace {

// The id becomes the object name, which accept() searches for when it moves the focus to a refused
// control. A control made without it cannot be found that way.
template <class W> W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// setText moves the cursor to the end, so a field whose text is already right is left alone.
// Without the comparison, typing in the middle of a number would throw the cursor to the end after
// each accepted key.
void TextSet(QLineEdit* edit, const std::string& text)
{
    const QString value = QString::fromStdString(text);
    if (edit->text() != value) edit->setText(value);
}

} // namespace

CChartDialogWidget::CChartDialogWidget(CChartDialog& logic, QWidget* parent) : QDialog(parent), _logic(logic)
{
    setWindowTitle(CChartDialog::Caption);
    // One validator serves both fields and belongs to the dialog. It limits typing to 0 to 99, but
    // an empty field still passes as unfinished input, so the logic can receive empty text.
    auto* digits = new QIntValidator(0, 99, this);

    _scrolling = Named(new QCheckBox("Enabled"), CChartDialog::Scrolling);
    _optimize = Named(new QPushButton("Optimize"), CChartDialog::Optimize);
    _pageLabel = Named(new QLabel("Page"), 1164);
    _page = Named(new QLineEdit, CChartDialog::Page);
    _pageUnit = Named(new QLabel, 1136);
    _scansPerPixel = Named(new QLineEdit, CChartDialog::ScansPerPixel);
    _scansPerPixel->setValidator(digits);
    auto* scrolling = new QGroupBox("Scrolling");
    auto* scrollingGrid = new QGridLayout(scrolling);
    scrollingGrid->addWidget(_scrolling, 0, 0);
    scrollingGrid->addWidget(_optimize, 0, 2);
    scrollingGrid->addWidget(_pageLabel, 1, 0);
    scrollingGrid->addWidget(_page, 1, 1);
    scrollingGrid->addWidget(_pageUnit, 1, 2);
    scrollingGrid->addWidget(new QLabel("Scans per pixel"), 2, 0);
    scrollingGrid->addWidget(_scansPerPixel, 2, 1);

    _updateInterval = Named(new QLabel, 1168);
    _updateInterval->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _hardwareLimit = Named(new QLabel("Hardware Limit"), 1170);
    _memoryUsed = Named(new QLabel("Memory Used:"), 1169);
    _progress = Named(new QProgressBar, 1239);
    _progress->setRange(0, 100);
    _progress->setTextVisible(false);
    _percent = Named(new QLabel, 1240);
    _pages = Named(new QLabel, 1171);
    _pages->setAlignment(Qt::AlignCenter);
    auto* interval = new QGroupBox("Update Interval");
    auto* intervalGrid = new QGridLayout(interval);
    intervalGrid->addWidget(_updateInterval, 0, 0);
    intervalGrid->addWidget(Named(new QLabel("Second(s)"), 1141), 0, 1);
    intervalGrid->addWidget(_hardwareLimit, 0, 2);
    intervalGrid->addWidget(_memoryUsed, 1, 0);
    intervalGrid->addWidget(_progress, 1, 1);
    intervalGrid->addWidget(_percent, 1, 2);
    intervalGrid->addWidget(new QLabel("Pages"), 2, 0);
    intervalGrid->addWidget(_pages, 2, 1);

    _duration = Named(new QLineEdit, CChartDialog::Duration);
    _durationUnit = Named(new QLabel, 1138);
    _units = Named(new QComboBox, CChartDialog::Units);
    _tick = Named(new QLineEdit, CChartDialog::TickMarks);
    _tickUnit = Named(new QLabel, 1139);
    _decimals = Named(new QLineEdit, CChartDialog::DecimalPlaces);
    _decimals->setValidator(digits);
    auto* axis = new QGridLayout;
    axis->addWidget(new QLabel("Duration"), 0, 0);
    axis->addWidget(_duration, 0, 1);
    axis->addWidget(_durationUnit, 0, 2);
    axis->addWidget(new QLabel("Units"), 1, 0);
    axis->addWidget(_units, 1, 1);
    axis->addWidget(new QLabel("Tick Marks"), 2, 0);
    axis->addWidget(_tick, 2, 1);
    axis->addWidget(_tickUnit, 2, 2);
    axis->addWidget(new QLabel("Decimal Places"), 3, 0);
    axis->addWidget(_decimals, 3, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Warning: Pressing OK will clear the current data and start a new realtime chart."));
    layout->addWidget(scrolling);
    layout->addWidget(interval);
    layout->addLayout(axis);
    layout->addWidget(buttons);

    // Only the user's edits run the handlers, not the texts written back.
    connect(_duration, &QLineEdit::textEdited, this, [this] { Run_(&CChartDialog::DurationChanged); });
    connect(_page, &QLineEdit::textEdited, this, [this] { Run_(&CChartDialog::PageChanged); });
    connect(_scansPerPixel, &QLineEdit::textEdited, this, [this] { Run_(&CChartDialog::ScansPerPixelChanged); });
    connect(_scrolling, &QCheckBox::clicked, this, [this] { Run_(&CChartDialog::ScrollingClicked); });
    // textActivated comes only from a choice by the user. DisplayRefresh_ clears and refills this
    // list inside the handler's own run, and a signal sent for those changes too would start the
    // handler again.
    connect(_units, &QComboBox::textActivated, this, [this] { Run_(&CChartDialog::UnitChosen); });
    // Unlike the edits, this does not go through Run_: the handler is given no controls, so the
    // fields are not read first and the logic's values then replace what they show.
    connect(_optimize, &QPushButton::clicked, this, [this] {
        _logic.OptimizeClicked();
        ControlsWrite_();
        DisplayRefresh_();
    });

    // Both calls are needed for a complete first display: the first fills the fields, the second
    // fills the labels, the memory figures and the list of units.
    ControlsWrite_();
    DisplayRefresh_();
}

// Takes the texts unparsed, so checking numbers is left to the logic. The unit is the visible list
// text, not an index, because the list is sorted for display.
CChartDialog::Controls CChartDialogWidget::ControlsRead_() const
{
    CChartDialog::Controls c;
    c.duration = _duration->text().toStdString();
    c.page = _page->text().toStdString();
    c.tick = _tick->text().toStdString();
    c.decimals = _decimals->text().toStdString();
    c.scrolling = _scrolling->isChecked();
    c.unit = _units->currentText().toStdString();
    c.scansPerPixel = _scansPerPixel->text().toStdString();
    return c;
}

// Leaves c.unit out: the unit is selected in DisplayRefresh_, which has to follow. setChecked does
// not emit clicked, so writing the check box back does not run ScrollingClicked.
void CChartDialogWidget::ControlsWrite_()
{
    const CChartDialog::Controls c = _logic.ControlsGet();
    TextSet(_duration, c.duration);
    TextSet(_page, c.page);
    TextSet(_tick, c.tick);
    TextSet(_decimals, c.decimals);
    TextSet(_scansPerPixel, c.scansPerPixel);
    _scrolling->setChecked(c.scrolling);
}

void CChartDialogWidget::DisplayRefresh_()
{
    const CChartDialog::Display d = _logic.DisplayGet();
    _updateInterval->setText(QString::fromStdString(d.updateInterval));
    _memoryUsed->setEnabled(d.memoryUsedEnabled);
    _hardwareLimit->setEnabled(d.hardwareLimitEnabled);
    _progress->setValue(d.progress);
    _percent->setText(QString::fromStdString(d.percentText));
    _pages->setText(QString::fromStdString(d.pagesText));
    const QString unit = QString::fromStdString(d.unitLabel);
    for (QLabel* label : {_pageUnit, _durationUnit, _tickUnit})
        label->setText(unit);
    // The list, sorted, refilled with the unit selected.
    _units->clear();
    QStringList texts;
    for (const std::string& text : CChartDialog::UnitTexts())
        texts << QString::fromStdString(text);
    texts.sort();
    _units->addItems(texts);
    // Selects by text, since sorting has changed the positions. A unit that matches no entry
    // leaves the first one selected, which addItems made current on the empty list.
    _units->setCurrentText(unit);
    for (QWidget* control : std::initializer_list<QWidget*>{_page, _optimize, _pageUnit, _pageLabel})
        control->setEnabled(d.pageControlsEnabled);
}

// A handler returns true to refuse. The fields then keep the user's text and the figures stay
// those of the last accepted state.
void CChartDialogWidget::Run_(Handler handler)
{
    // A refused text is the user still typing: nothing happens until OK.
    if ((_logic.*handler)(ControlsRead_())) return;
    ControlsWrite_();
    DisplayRefresh_();
}

void CChartDialogWidget::accept()
{
    // The controls are read afresh, so a text that was passed over while typing is reported here.
    // The dialog stays open, because the base accept() is reached only without a refusal.
    if (const auto refused = _logic.Ok(ControlsRead_())) {
        Ui::MessageBox(QString::fromStdString(refused->message), Ui::Buttons::Ok, Ui::Icon::Warning);
        if (auto* control = findChild<QWidget*>(QString::number(refused->control))) control->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace Orvik::Quorvane::Input

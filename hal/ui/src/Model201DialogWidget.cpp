/*
 * Builds and runs the model 201 settings dialog as a thin layer over its logic object. User
 * actions read the controls into a Fields value, pass it to the logic, refill the controls from
 * the result and then show any notice. Loading differs: it reads no controls first. Filling the
 * controls sets off their change signals, so a flag keeps those from starting another
 * recalculation.
 */
#include "HAL/UI/Model201DialogWidget.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace Orvik::HAL::UI {

using Implementation::CAD201Dialog;

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

QLineEdit* ShownOnly(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}

// "Description|pattern|...||" as Qt writes filters: the descriptions, which
// carry their patterns, joined by ";;".
QString QtFilter(const char* filter)
{
    // The closing "||" would leave empty parts, which are skipped here so that descriptions stay
    // at even positions.
    const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList descriptions;
    // "Data (*.dat)|*.dat|All (*.*)|*.*||" becomes "Data (*.dat);;All (*.*)"; Qt takes the
    // patterns from the parentheses.
    for (qsizetype i = 0; i < parts.size(); i += 2)
        descriptions << parts[i];
    return descriptions.join(QStringLiteral(";;"));
}

} // namespace

CModel201DialogWidget::CModel201DialogWidget(CAD201Dialog& dialog, QWidget* parent)
    : QDialog(parent), _dialog(dialog), _comPort(new QLineEdit(this)), _baud(new QComboBox(this)),
      _scanRate(new QLineEdit(this)), _averaging(new QSlider(Qt::Horizontal, this)), _averagingShown(ShownOnly(this)),
      _filter(new QSlider(Qt::Horizontal, this)), _filterShown(ShownOnly(this)), _scanInterval(new QLineEdit(this)),
      _minimum(ShownOnly(this)), _maximum(ShownOnly(this)), _ok(new QPushButton(QStringLiteral("OK"), this)),
      _cancel(new QPushButton(QStringLiteral("&Cancel"), this)), _apply(new QPushButton(QStringLiteral("Apply"), this)),
      _save(new QPushButton(QStringLiteral("Save Settings"), this)),
      _load(new QPushButton(QStringLiteral("Load Settings"), this)),
      _noticeShow([](QWidget* owner, const QString& text) { QMessageBox::warning(owner, QString(), text); }),
      _fileAsk([](QWidget* owner, bool save, const QString& initial, const QString& filter) {
          QFileDialog box(owner, QString(), initial, filter);
          // Added to a typed name that has no extension.
          box.setDefaultSuffix(QString::fromUtf8(CAD201Dialog::FileExtension));
          box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
          // Saving may name a file that does not exist yet, while loading must pick an existing
          // one.
          box.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
          return box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty() ? box.selectedFiles().first()
                                                                                   : QString();
      })
{
    setWindowTitle(QString::fromUtf8(CAD201Dialog::Caption));
    // Each entry carries its own position as data, so the index set in _FieldsShow and the data
    // read in _FieldsRead are the same number.
    for (std::size_t i = 0; i < std::size(CAD201Dialog::BaudTexts); ++i)
        _baud->addItem(QString::fromUtf8(CAD201Dialog::BaudTexts[i]), static_cast<int>(i));
    // Both ends are included, so the slider has one more stop than AveragingPositions.
    _averaging->setRange(0, CAD201Dialog::AveragingPositions);
    _filter->setRange(0, CAD201Dialog::FilterPositions);
    _apply->setEnabled(false);
    _ok->setDefault(true);

    auto* instruction = new QLabel(QString::fromUtf8(CAD201Dialog::Instruction), this);
    instruction->setWordWrap(true);
    auto* grid = new QGridLayout;
    // The counter advances with the last widget of each row, which is in column 2 where a row has
    // a hint or a shown value.
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("COM Port"), this), row, 0);
    grid->addWidget(_comPort, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Rate (baud)"), this), row, 0);
    grid->addWidget(_baud, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Scan Rate"), this), row, 0);
    grid->addWidget(_scanRate, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("(10-1024) Hz"), this), row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Averaging"), this), row, 0);
    grid->addWidget(_averaging, row, 1);
    grid->addWidget(_averagingShown, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Filter"), this), row, 0);
    grid->addWidget(_filter, row, 1);
    grid->addWidget(_filterShown, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Scan Interval (seconds)"), this), row, 0);
    grid->addWidget(_scanInterval, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Min:"), this), row, 0);
    grid->addWidget(_minimum, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Max:"), this), row, 0);
    grid->addWidget(_maximum, row++, 1);

    auto* files = new QHBoxLayout;
    files->addWidget(_save);
    files->addWidget(_load);
    files->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(_ok);
    buttons->addWidget(_cancel);
    buttons->addWidget(_apply);
    // Passing the dialog makes this its main layout; the layouts added below then belong to it and
    // are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(instruction);
    layout->addLayout(grid);
    layout->addLayout(files);
    layout->addLayout(buttons);

    connect(_ok, &QPushButton::clicked, this, &CModel201DialogWidget::accept);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_apply, &QPushButton::clicked, this, [this] { _Apply(); });
    connect(_save, &QPushButton::clicked, this, [this] { _Save(); });
    connect(_load, &QPushButton::clicked, this, [this] { _Load(); });
    connect(_scanRate, &QLineEdit::textChanged, this, [this] { _Recalculate(); });
    // This signal comes from a choice by the user, not from setCurrentIndex, so refilling the box
    // does not raise it.
    connect(_baud, &QComboBox::activated, this, [this] { _Recalculate(); });
    // A slider recalculates when let go, and on steps made without dragging
    // (keys, clicks beside the handle).
    for (QSlider* slider : {_averaging, _filter}) {
        connect(slider, &QSlider::sliderReleased, this, [this] { _Recalculate(); });
        connect(slider, &QSlider::valueChanged, this, [this, slider] {
            // During a drag the value changes at every stop; skipping those leaves one
            // recalculation for the release.
            if (!slider->isSliderDown()) _Recalculate();
        });
    }
}

bool CModel201DialogWidget::Run(Host::ISettingsDialog& dialog, QWidget* parent)
{
    // A dialog of another type is refused with false, the same answer as Cancel.
    auto* logic = dynamic_cast<CAD201Dialog*>(&dialog);
    if (logic == nullptr) return false;
    CModel201DialogWidget widget(*logic, parent);
    widget.Initialize();
    return widget.exec() == QDialog::Accepted;
}

void CModel201DialogWidget::Initialize()
{
    // Run calls this before exec, so a notice from Init appears before the dialog itself does.
    const auto notice = _dialog.Init();
    _FieldsShow();
    _Notice(notice);
}

CAD201Dialog::Fields CModel201DialogWidget::_FieldsRead() const
{
    // Starting from the logic's own fields keeps those that are not read back, such as the
    // minimum, the maximum and the button states.
    CAD201Dialog::Fields fields = _dialog.FieldsGet();
    fields.comPort = _comPort->text().toStdString();
    fields.baudPosition = _baud->currentData().toInt();
    fields.averagingPosition = _averaging->value();
    fields.filterPosition = _filter->value();
    fields.scanInterval = _scanInterval->text().toStdString();
    fields.scanRate = _scanRate->text().toStdString();
    return fields;
}

void CModel201DialogWidget::_FieldsShow()
{
    // Setting the scan rate or a slider emits a change signal at once, and _Recalculate returns
    // early while this is set. Otherwise it would read controls that are only half filled.
    _showing = true;
    const CAD201Dialog::Fields& fields = _dialog.FieldsGet();
    _comPort->setText(Text(fields.comPort));
    _baud->setCurrentIndex(fields.baudPosition);
    _averaging->setValue(fields.averagingPosition);
    _filter->setValue(fields.filterPosition);
    _scanInterval->setText(Text(fields.scanInterval));
    // Typing here triggers a recalculation that ends in this method. Setting an equal text would
    // still move the cursor to the end, disturbing someone who edits in the middle.
    if (_scanRate->text() != Text(fields.scanRate)) _scanRate->setText(Text(fields.scanRate));
    _averagingShown->setText(Text(fields.averagingShown));
    _filterShown->setText(Text(fields.filterShown));
    _minimum->setText(Text(fields.minimum));
    _maximum->setText(Text(fields.maximum));
    _ok->setEnabled(fields.okEnabled);
    _apply->setEnabled(fields.applyEnabled);
    _showing = false;
}

// Called after the controls are refilled, because setting a text would undo the selection made
// here.
void CModel201DialogWidget::_Notice(const std::optional<CAD201Dialog::Notice>& notice)
{
    if (!notice) return;
    _noticeShow(this, Text(notice->text));
    // Notices about other controls are shown without moving the focus.
    QLineEdit* field = notice->control == CAD201Dialog::ComPort        ? _comPort
                       : notice->control == CAD201Dialog::ScanInterval ? _scanInterval
                                                                       : nullptr;
    if (field) {
        field->setFocus();
        field->selectAll();
    }
}

void CModel201DialogWidget::_Recalculate()
{
    if (_showing) return;
    const auto notice = _dialog.SettingsRecalculate(_FieldsRead());
    _FieldsShow();
    _Notice(notice);
}

void CModel201DialogWidget::_Apply()
{
    // The logic decides whether the values are taken; the button states shown afterwards come from
    // it too.
    const auto notice = _dialog.OnApply(_FieldsRead());
    _FieldsShow();
    _Notice(notice);
}

void CModel201DialogWidget::accept()
{
    std::optional<CAD201Dialog::Notice> notice;
    // OnOk returns whether to close and hands back a notice separately, so the notice is shown in
    // either case.
    const bool close = _dialog.OnOk(_FieldsRead(), notice);
    _FieldsShow();
    _Notice(notice);
    // Ends exec with Accepted, which makes Run return true; without it the dialog stays open.
    if (close) QDialog::accept();
}

void CModel201DialogWidget::_Save()
{
    // Takes over what the controls hold now, so the file gets the values on screen. A refused
    // field ends the save before a file is asked for.
    if (auto refused = _dialog.FieldsTake(_FieldsRead())) {
        _Notice(refused);
        return;
    }
    const QString path = _fileAsk(this, true, Text(_dialog.SettingsPathGet()), QtFilter(CAD201Dialog::FileFilter));
    if (path.isEmpty()) return;
    const auto notice = _dialog.OnSaveSettings(path.toStdString());
    _FieldsShow();
    _Notice(notice);
}

void CModel201DialogWidget::_Load()
{
    // A cancelled box returns before anything is refilled, so edits in the controls survive it.
    const QString path = _fileAsk(this, false, Text(_dialog.SettingsPathGet()), QtFilter(CAD201Dialog::FileFilter));
    if (path.isEmpty()) return;
    const auto notice = _dialog.OnLoadSettings(path.toStdString());
    // Refills from the logic even when a notice came back, so the controls show what it holds
    // after the attempt.
    _FieldsShow();
    _Notice(notice);
}

} // namespace Orvik::HAL::UI

/*
 * Shows the scan settings dialog in Qt and leaves the checks, and the enabling of OK and Apply, to
 * the AScanSettingsDialog it is given. The widget is constructed first, then Initialize fills its
 * fields. From then on an edit, Apply and OK follow one path: the texts are read and passed to the
 * logic, the logic's fields are shown again, and a notice, if there is one, is told last. The flag
 * _showing keeps texts set by the program from being taken as typing.
 */
#include "HAL/UI/ScanSettingsDialogWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace Orvik::HAL::UI {

using Implementation::AScanSettingsDialog;

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

CScanSettingsDialogWidget::CScanSettingsDialogWidget(AScanSettingsDialog& dialog, QWidget* parent)
    : QDialog(parent), _dialog(dialog), _averaging(new QLineEdit(this)), _rate(new QLineEdit(this)),
      _interval(new QLineEdit(this)), _save(new QPushButton(QStringLiteral("Save Settings"), this)),
      _load(new QPushButton(QStringLiteral("Load Settings"), this)), _ok(new QPushButton(QStringLiteral("&OK"), this)),
      _cancel(new QPushButton(QStringLiteral("&Cancel"), this)),
      _apply(new QPushButton(QStringLiteral("&Apply"), this)),
      _noticeShow([](QWidget* owner, const QString& text) { QMessageBox::warning(owner, QString(), text); })
{
    setWindowTitle(QString::fromUtf8(dialog.CaptionGet()));
    _interval->setReadOnly(true);
    _apply->setEnabled(false);
    _ok->setDefault(true);

    auto* instruction = new QLabel(QString::fromUtf8(AScanSettingsDialog::Instruction), this);
    instruction->setWordWrap(true);
    auto* grid = new QGridLayout;
    // The row counter closes the gap when Discard is not shown: Scan Rate lands in row 2 with it
    // and in row 1 without. The rate edit leaves the counter as it is because the unit label
    // shares its row.
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Averaging"), this), row, 0);
    grid->addWidget(_averaging, row++, 1);
    if (dialog.DiscardShown()) {
        _discard = new QLineEdit(this);
        grid->addWidget(new QLabel(QStringLiteral("Discard"), this), row, 0);
        grid->addWidget(_discard, row++, 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("Scan Rate"), this), row, 0);
    grid->addWidget(_rate, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("(10-1024) Hz"), this), row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Min Scan Interval"), this), row, 0);
    grid->addWidget(_interval, row++, 1);

    // Save and Load have no action here: these converters read no
    // hardware settings file.
    auto* files = new QHBoxLayout;
    files->addWidget(_save);
    files->addWidget(_load);
    files->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(_ok);
    buttons->addWidget(_cancel);
    buttons->addWidget(_apply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(instruction);
    layout->addLayout(grid);
    layout->addLayout(files);
    layout->addLayout(buttons);

    connect(_ok, &QPushButton::clicked, this, &CScanSettingsDialogWidget::accept);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_apply, &QPushButton::clicked, this, [this] {
        const auto notice = _dialog.OnApply(_FieldsRead());
        // Shown before the notice, because the default message box blocks until it is closed and
        // the old values would stay visible behind it.
        _FieldsShow();
        _Notice(notice);
    });
    // textChanged also fires for setText, unlike textEdited, so _FieldsShow has to set _showing.
    // _discard is null when the logic shows no such field.
    for (QLineEdit* edit : {_averaging, _discard, _rate})
        if (edit) connect(edit, &QLineEdit::textChanged, this, [this] { _Validate(); });
}

bool CScanSettingsDialogWidget::Run(Host::ISettingsDialog& dialog, QWidget* parent)
{
    // A dialog of another kind shows nothing and gives false, the same result as Cancel.
    auto* logic = dynamic_cast<AScanSettingsDialog*>(&dialog);
    if (logic == nullptr) return false;
    CScanSettingsDialogWidget widget(*logic, parent);
    widget.Initialize();
    return widget.exec() == QDialog::Accepted;
}

// Has to run before the widget is used: the constructor leaves the edits empty and Apply disabled.
void CScanSettingsDialogWidget::Initialize()
{
    const auto notice = _dialog.Init();
    _FieldsShow();
    _Notice(notice);
}

AScanSettingsDialog::Fields CScanSettingsDialogWidget::_FieldsRead() const
{
    // Starts from the logic's own fields, so that what the user cannot type, such as the interval,
    // is handed back unchanged.
    AScanSettingsDialog::Fields fields = _dialog.FieldsGet();
    fields.averaging = _averaging->text().toStdString();
    if (_discard) fields.discard = _discard->text().toStdString();
    fields.rate = _rate->text().toStdString();
    return fields;
}

void CScanSettingsDialogWidget::_FieldsShow()
{
    _showing = true;
    const AScanSettingsDialog::Fields& fields = _dialog.FieldsGet();
    // Texts being typed stay as they are.
    const auto show = [](QLineEdit* edit, const std::string& text) {
        // Setting a text puts the cursor at its end, so an equal text is left alone; otherwise
        // typing in the middle of a number would lose its place.
        if (edit && edit->text() != Text(text)) edit->setText(Text(text));
    };
    show(_averaging, fields.averaging);
    show(_discard, fields.discard);
    show(_rate, fields.rate);
    show(_interval, fields.interval);
    _ok->setEnabled(fields.okEnabled);
    _apply->setEnabled(fields.applyEnabled);
    _showing = false;
}

void CScanSettingsDialogWidget::_Notice(const std::optional<AScanSettingsDialog::Notice>& notice)
{
    if (!notice) return;
    _noticeShow(this, Text(notice->text));
    // A notice for a control other than Averaging or Discard goes to the rate edit. The text is
    // selected so that typing replaces it.
    QLineEdit* field = notice->control == AScanSettingsDialog::Averaging ? _averaging
                       : notice->control == AScanSettingsDialog::Discard ? _discard
                                                                         : _rate;
    if (field) {
        field->setFocus();
        field->selectAll();
    }
}

void CScanSettingsDialogWidget::_Validate()
{
    if (_showing) return;
    const auto notice = _dialog.Validate(_FieldsRead());
    _FieldsShow();
    _Notice(notice);
}

void CScanSettingsDialogWidget::accept()
{
    const auto notice = _dialog.OnOk(_FieldsRead());
    _FieldsShow();
    _Notice(notice);
    // A field that holds no number keeps the dialog open.
    if (!notice) QDialog::accept();
}

} // namespace Orvik::HAL::UI

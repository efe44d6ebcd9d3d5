// The settings dialog of the USB and network converters (templates 226 and
// 1541). Validation, the interval and Apply live in the dialog's logic
// (AScanSettingsDialog); this widget moves the control texts in and out and
// shows the data-exchange messages.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "HAL/Implementation/ScanSettingsDialog.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace Orvik::HAL::UI {

class CScanSettingsDialogWidget : public QDialog {
public:
    /// Builds the controls of the dialog's template; Initialize fills them.
    explicit CScanSettingsDialogWidget(Implementation::AScanSettingsDialog& dialog, QWidget* parent = nullptr);

    /// The dialog row of DialogRun: initializes and runs the widget modally.
    static bool Run(Host::ISettingsDialog& dialog, QWidget* parent);

    /// What the dialog does when it is shown: the values into the controls,
    /// then the validation.
    void Initialize();

    /// How a data-exchange message is shown (a warning box unless replaced).
    using NoticeShow = std::function<void(QWidget* parent, const QString& text)>;
    void NoticeShowSet(NoticeShow show) { _noticeShow = std::move(show); }

    QLineEdit* AveragingEdit() const { return _averaging; }
    /// Null for the template without a discard field.
    QLineEdit* DiscardEdit() const { return _discard; }
    QLineEdit* RateEdit() const { return _rate; }
    QLineEdit* IntervalShown() const { return _interval; }
    QPushButton* OkButton() const { return _ok; }
    QPushButton* ApplyButton() const { return _apply; }
    QPushButton* SaveButton() const { return _save; }
    QPushButton* LoadButton() const { return _load; }

    /// OK: Apply first while it is enabled.
    void accept() override;

private:
    Implementation::AScanSettingsDialog::Fields _FieldsRead() const;
    void _FieldsShow();
    void _Notice(const std::optional<Implementation::AScanSettingsDialog::Notice>& notice);
    void _Validate();

    Implementation::AScanSettingsDialog& _dialog;
    QLineEdit* _averaging;
    QLineEdit* _discard = nullptr;
    QLineEdit* _rate;
    QLineEdit* _interval;
    QPushButton* _save;
    QPushButton* _load;
    QPushButton* _ok;
    QPushButton* _cancel;
    QPushButton* _apply;
    NoticeShow _noticeShow;
    // Set while the controls are being filled, so their change signals do
    // not validate.
    bool _showing = false;
};

} // namespace Orvik::HAL::UI

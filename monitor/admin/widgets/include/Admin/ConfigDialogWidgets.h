// The widgets of the configuration node dialogs (templates 146, 147, 148).
// Their logic lives in the model's dialog classes; the widgets move texts in,
// keep OK disabled while a field is refused and show the first refused
// field's prompt in a line under the fields. OK applies the logic's record.
#pragma once

#include <initializer_list>
#include <utility>

#include <QDialog>

#include "Admin/ConfigHardwareDialog.h"
#include "Admin/ConfigInputDialog.h"
#include "Admin/ConfigOutputDialog.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Orvik::Quorvane {

/// What the three widgets share: the buttons and the prompt line.
class CConfigDialogBase : public QDialog {
    Q_OBJECT

public:
    QPushButton* OkButton() const { return _ok; }
    QLabel* PromptLabel() const { return _prompt; }

protected:
    CConfigDialogBase(const char* caption, QWidget* parent);
    /// Labelled fields, one a row, from the grid's first row; the next row.
    int RowsAdd(QGridLayout* grid, std::initializer_list<std::pair<const char*, QWidget*>> rows);
    /// Lays out the fields' grid, the prompt line and the buttons.
    void LayoutFinish(QGridLayout* grid);
    /// OK's state and the prompt line after a check; a dialog on screen grows
    /// to hold the lines its texts wrap to.
    void FailureShow(const std::optional<FieldFailure>& failure);
    /// A type list filled with the entries, the one of `code` selected (else the first).
    static void TypesFill(QComboBox* box, const std::vector<TypeEntry>& entries, int code);
    static int TypeGet(const QComboBox* box);

private:
    QPushButton* _ok;
    QLabel* _prompt;
};

class CConfigHardwareDialogWidget : public CConfigDialogBase {
    Q_OBJECT

public:
    /// invalid_argument "Parent" without a parent.
    CConfigHardwareDialogWidget(CConfigHardwareDialog& dialog, QWidget* parent);

    QComboBox* TypeBox() const { return _type; }
    QLineEdit* IdEdit() const { return _id; }
    void accept() override;

private:
    std::optional<FieldFailure> _Check();

    CConfigHardwareDialog& _dialog;
    QComboBox* _type;
    QLineEdit* _id;
};

class CConfigInputDialogWidget : public CConfigDialogBase {
    Q_OBJECT

public:
    CConfigInputDialogWidget(CConfigInputDialog& dialog, QWidget* parent);

    QComboBox* TypeBox() const { return _type; }
    QLineEdit* IdEdit() const { return _id; }
    QLineEdit* NameEdit() const { return _name; }
    QLineEdit* ConnectionEdit() const { return _connection; }
    QLineEdit* ChannelEdit() const { return _channel; }
    QLineEdit* SubChannelEdit() const { return _subChannel; }
    /// The reference: an id typed, or one of the inputs that can serve
    /// chosen from the list (which writes its id).
    QComboBox* ReferenceBox() const { return _reference; }
    QLineEdit* ReferenceEdit() const;
    /// What the reference means for the type, and which input it names.
    QLabel* ReferenceHintLabel() const { return _referenceHint; }
    QLineEdit* GainEdit() const { return _gain; }
    QLineEdit* EquationEdit() const { return _equation; }
    QCheckBox* LogarithmicBox() const { return _logarithmic; }
    QLineEdit* FormulaEdit() const { return _formula; }
    void accept() override;

private:
    std::optional<FieldFailure> _Check();
    /// The reference list for the chosen type, the text typed kept.
    void _ReferencesFill();

    CConfigInputDialog& _dialog;
    QComboBox* _type;
    QLineEdit* _id;
    QLineEdit* _name;
    QLineEdit* _connection;
    QLineEdit* _channel;
    QLineEdit* _subChannel;
    QComboBox* _reference;
    QLabel* _referenceHint;
    QLineEdit* _gain;
    QLineEdit* _equation;
    QCheckBox* _logarithmic;
    QLineEdit* _formula;
};

class CConfigOutputDialogWidget : public CConfigDialogBase {
    Q_OBJECT

public:
    CConfigOutputDialogWidget(CConfigOutputDialog& dialog, QWidget* parent);

    QComboBox* TypeBox() const { return _type; }
    QLineEdit* IdEdit() const { return _id; }
    QLineEdit* ConnectionEdit() const { return _connection; }
    QLineEdit* ChannelEdit() const { return _channel; }
    QLineEdit* SubChannelEdit() const { return _subChannel; }
    void accept() override;

private:
    std::optional<FieldFailure> _Check();

    CConfigOutputDialog& _dialog;
    QComboBox* _type;
    QLineEdit* _id;
    QLineEdit* _connection;
    QLineEdit* _channel;
    QLineEdit* _subChannel;
};

} // namespace Orvik::Quorvane

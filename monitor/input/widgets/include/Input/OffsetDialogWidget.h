// "Offset Averaging" (template 238) over COffsetDialog.
#pragma once

#include <QDialog>

#include "Input/OffsetDialog.h"

class QLineEdit;

namespace Orvik::Quorvane::Input {

class COffsetDialogWidget : public QDialog {
    Q_OBJECT
public:
    explicit COffsetDialogWidget(COffsetDialog& logic, QWidget* parent = nullptr);
    void accept() override;

private:
    COffsetDialog& _logic;
    QLineEdit* _coefficient;
};

/// Command 32871: the dialog with 8; what OK confirms is not kept.
void OffsetAveragingShow(QWidget* parent);

} // namespace Orvik::Quorvane::Input

/*
 * Finds the widget that belongs to a settings dialog by its template number and runs it modally.
 * Each table row pairs a template with a function that checks the dialog's real type and answers
 * true for OK.
 */
#include "HAL/UI/DialogRun.h"

#include "HAL/UI/Model201DialogWidget.h"
#include "HAL/UI/ScanSettingsDialogWidget.h"
#include "HAL/UI/SimulatorDialogWidget.h"

namespace Orvik::HAL::UI {

namespace {

// No Initialize call is needed, because this widget's constructor already shows the values.
bool SimulatorRun(Host::ISettingsDialog& dialog, QWidget* parent)
{
    auto* logic = dynamic_cast<Implementation::CSimulatorDialog*>(&dialog);
    if (logic == nullptr) return false;
    CSimulatorDialogWidget widget(*logic, parent);
    return widget.exec() == QDialog::Accepted;
}

struct Row {
    std::int32_t dialogTemplate;
    bool (*run)(Host::ISettingsDialog&, QWidget*);
};

// One row per dialog template.
const Row Rows[] = {
    {Host::Dialog::Simulator, &SimulatorRun},
    // ---- Converter dialogs: one line per converter folder. ----
    {Host::Dialog::Converter201, &CModel201DialogWidget::Run},
    {Host::Dialog::Converter301, &CScanSettingsDialogWidget::Run},
    {Host::Dialog::Converter401, &CScanSettingsDialogWidget::Run},
    // ---- end of converter dialogs ----
};

} // namespace

bool DialogRun(Host::ISettingsDialog& dialog, QWidget* parent)
{
    // A template without a row gives false, which the caller cannot tell from Cancel.
    for (const Row& row : Rows)
        if (row.dialogTemplate == dialog.TemplateGet()) return row.run(dialog, parent);
    return false;
}

} // namespace Orvik::HAL::UI

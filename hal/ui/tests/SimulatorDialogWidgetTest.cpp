/*
 * Checks the simulator form's round trip, a refused value included, by calling accept directly
 * instead of running the dialog, and checks that DialogRun turns down a dialog whose template it
 * does not know.
 */
#include "HAL/UI/SimulatorDialogWidget.h"

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include "HAL/UI/DialogRun.h"
#include "qvtest/OffscreenApplication.h"

namespace {

using Orvik::HAL::Implementation::CSimulatorDialog;
using Orvik::HAL::Implementation::SimulatorSettings;

using qvtest::OffscreenApplication;

} // namespace

TEST(SimulatorDialogWidget, ShowsTheSettingsAndTakesThemBackOnOk)
{
    const auto application = OffscreenApplication();
    CSimulatorDialog dialog;
    dialog.SettingsSet({280.0, 340.0, true, 400});
    Orvik::HAL::UI::CSimulatorDialogWidget widget(dialog);
    EXPECT_EQ(widget.windowTitle(), QStringLiteral("Simulator Configuration"));
    EXPECT_EQ(widget.PeriodEdit()->text(), QStringLiteral("400"));
    EXPECT_TRUE(widget.RandomizeBox()->isChecked());
    EXPECT_EQ(widget.LowEdit()->text(), QStringLiteral("280"));
    EXPECT_EQ(widget.HighEdit()->text(), QStringLiteral("340"));

    QStringList shown;
    // Set before the first refusal, because the default would open a message box that waits for a
    // user.
    widget.FailureShowSet([&](QWidget*, const QString& text) { shown << text; });
    // 401 is refused as the high value; the logic must then keep its former settings whole and
    // take no part of the form.
    widget.HighEdit()->setText(QStringLiteral("401"));
    widget.accept();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_NE(widget.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SettingsGet(), (SimulatorSettings{280.0, 340.0, true, 400}));

    // The second try goes through the same widget, so the refusal must have left it usable.
    widget.PeriodEdit()->setText(QStringLiteral("1000"));
    widget.RandomizeBox()->setChecked(false);
    widget.LowEdit()->setText(QStringLiteral("290.5"));
    widget.HighEdit()->setText(QStringLiteral("300"));
    widget.accept();
    EXPECT_EQ(widget.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SettingsGet(), (SimulatorSettings{290.5, 300.0, false, 1000}));
}

TEST(SimulatorDialogWidget, UnknownTemplateRunsNothing)
{
    const auto application = OffscreenApplication();
    // A minimal dialog whose template number, 9999, has no widget to run, so DialogRun must return
    // false.
    class COther : public Orvik::HAL::Host::ISettingsDialog {
    public:
        std::int32_t TemplateGet() const override { return 9999; }
    } other;
    EXPECT_FALSE(Orvik::HAL::UI::DialogRun(other));
}

/*
 * Keeps the monitor's options in the profile and lets the user edit them. COptions is the value
 * that travels between the two: the dialog's constructor fills its widgets from Load, and OK
 * builds a fresh COptions from the widgets, checks its numbers and calls Store. Cancel goes
 * straight to QDialog::reject, so nothing reaches the profile until OK has passed every range
 * check.
 */
#include "Shell/OptionsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Profile/Profile.h"
#include "Ui/UiServices.h"
#include "text/TypedNumber.h"

namespace Orvik::Quorvane {

// The last argument of each read is the default for that entry. Numbers are taken without a range
// check: a stored one outside the dialog's limits appears in its field as it is and is refused
// only when OK is pressed.
COptions COptions::Load()
{
    const Profile::CProfile profile;
    COptions options;
    options.location = profile.TextGet(Profile::Settings, Profile::ConfigurationPath,
                                       QString::fromLatin1(Profile::ConfigurationPathDefault));
    // Any stored number but 0 turns reloading on; Store writes the choice back as 1 or 0.
    options.reload = profile.IntegerGet(Profile::Settings, Profile::LoadLastWorkspace, 1) != 0;
    options.recentFiles = profile.IntegerGet(Profile::Settings, Profile::MaxMRU, Profile::MaxMRUDefault);
    options.thermocoupleDecimals = profile.IntegerGet(Profile::Settings, Profile::ThermocouplePrecision, 2);
    options.thermistorDecimals = profile.IntegerGet(Profile::Settings, Profile::ThermistorPrecision, 4);
    return options;
}

bool COptions::Store() const
{
    Profile::CProfile profile;
    bool written = profile.TextSet(Profile::Settings, Profile::ConfigurationPath, location);
    // The call stands to the left of && so that it runs whatever came before. With written first,
    // one failed write would skip the writes of all later entries.
    written = profile.IntegerSet(Profile::Settings, Profile::LoadLastWorkspace, reload ? 1 : 0) && written;
    written = profile.IntegerSet(Profile::Settings, Profile::MaxMRU, recentFiles) && written;
    written = profile.IntegerSet(Profile::Settings, Profile::ThermocouplePrecision, thermocoupleDecimals) && written;
    written = profile.IntegerSet(Profile::Settings, Profile::ThermistorPrecision, thermistorDecimals) && written;
    return written;
}

// Returns the message to show, or nullopt when text holds an integer from low to high, both
// included. value changes only on success. With limits 0 and 6, "6" sets value to 6, while "7"
// gives "Please enter an integer between 0 and 6." and leaves value alone.
std::optional<QString> COptions::RangeCheck(const QString& text, std::int32_t low, std::int32_t high,
                                            std::int32_t& value)
{
    const std::optional<std::int32_t> number = Text::TypedNumberRead<std::int32_t>(text.toStdString());
    if (!number || *number < low || *number > high)
        return QStringLiteral("Please enter an integer between %1 and %2.").arg(low).arg(high);
    value = *number;
    return std::nullopt;
}

COptionsDialog::COptionsDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Quorvane Monitor Options"));
    const COptions options = COptions::Load();

    _location = new QLineEdit(options.location, this);
    _browse = new QPushButton(QStringLiteral("..."), this);
    _reload = new QCheckBox(QStringLiteral("Reload On Startup"), this);
    _reload->setChecked(options.reload);
    _recent = new QLineEdit(QString::number(options.recentFiles), this);
    _thermocouple = new QLineEdit(QString::number(options.thermocoupleDecimals), this);
    _thermistor = new QLineEdit(QString::number(options.thermistorDecimals), this);

    auto* configuration = new QGroupBox(QStringLiteral("Configuration"), this);
    auto* configurationLayout = new QVBoxLayout(configuration);
    // Made without a parent: addLayout below hands the row to configurationLayout, which also
    // makes the row's widgets children of the group box.
    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(new QLabel(QStringLiteral("Location"), configuration));
    locationRow->addWidget(_location);
    locationRow->addWidget(_browse);
    configurationLayout->addLayout(locationRow);
    configurationLayout->addWidget(new QLabel(
        QStringLiteral("Changes To the Configuration Path Require Workspace Or Program Restart"), configuration));

    auto* workspace = new QGroupBox(QStringLiteral("Workspace"), this);
    (new QVBoxLayout(workspace))->addWidget(_reload);
    auto* recent = new QGroupBox(QStringLiteral("Recent Files"), this);
    (new QFormLayout(recent))->addRow(QStringLiteral("Maximum Stored"), _recent);
    auto* precision = new QGroupBox(QStringLiteral("Precision / Decimal Places"), this);
    auto* precisionLayout = new QFormLayout(precision);
    precisionLayout->addRow(QStringLiteral("Thermocouples:"), _thermocouple);
    precisionLayout->addRow(QStringLiteral("Thermistors: "), _thermistor);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Enter presses OK, also right after "..." chose a file: the button
    // keeps the focus but takes no Enter of its own.
    _browse->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &COptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_browse, &QPushButton::clicked, this, &COptionsDialog::_Browse);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* group : {static_cast<QWidget*>(configuration), static_cast<QWidget*>(workspace),
                           static_cast<QWidget*>(recent), static_cast<QWidget*>(precision)})
        layout->addWidget(group);
    layout->addWidget(buttons);
}

void COptionsDialog::_Browse()
{
    Ui::FileRequest request;
    request.initial = _location->text();
    request.filter = QStringLiteral("Quorvane Config Files (*.qvc)");
    request.defaultSuffix = QStringLiteral("qvc");
    const QString chosen = Ui::Services().FileOpen(request, this);
    // An empty result keeps the path already in the field. A chosen file changes only the field;
    // it is stored when OK is pressed.
    if (!chosen.isEmpty()) _location->setText(chosen);
}

// Checks the number fields from top to bottom and stops at the first bad one, so the user gets one
// message at a time. The early return leaves the dialog open, and values already read are dropped
// with the local options. The location is taken as typed, without a check.
void COptionsDialog::accept()
{
    COptions options;
    options.location = _location->text();
    options.reload = _reload->isChecked();
    struct Field {
        QLineEdit* edit;
        std::int32_t low, high;
        // Points into the local options above; RangeCheck writes the number through it.
        std::int32_t* value;
    };
    for (const Field& field : {Field{_recent, 0, Profile::MaxMRULimit, &options.recentFiles},
                               Field{_thermocouple, 0, 6, &options.thermocoupleDecimals},
                               Field{_thermistor, 0, 6, &options.thermistorDecimals}}) {
        if (const auto message = COptions::RangeCheck(field.edit->text(), field.low, field.high, *field.value)) {
            Ui::MessageBox(*message, Ui::Buttons::Ok, Ui::Icon::Warning);
            field.edit->setFocus();
            // With the bad text focused and selected, the next keystroke replaces it.
            field.edit->selectAll();
            return;
        }
    }
    // False means that at least one entry was not written. The user is told so, and the dialog
    // still closes as accepted.
    if (!options.Store())
        Ui::MessageBox(QStringLiteral("The settings could not be saved in ") + Profile::CProfile().FileNameGet() +
                           QStringLiteral("."),
                       Ui::Buttons::Ok, Ui::Icon::Warning);
    QDialog::accept();
}

} // namespace Orvik::Quorvane

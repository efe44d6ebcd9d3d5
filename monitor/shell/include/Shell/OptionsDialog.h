// The options dialog: the configuration document, reopening the last
// workspace, the recent-file list's size and the decimals of thermocouples and
// thermistors. COptions holds the values and their rules; the widget moves
// them in and out.
#pragma once

#include <cstdint>
#include <optional>

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace Orvik::Quorvane {

class COptions {
public:
    QString location;
    bool reload = true;
    std::int32_t recentFiles = 4;
    std::int32_t thermocoupleDecimals = 2;
    std::int32_t thermistorDecimals = 4;

    /// The profile's values; absent ones take the defaults above ("Load Last
    /// Workspace" absent counts as on, as start-up reads it).
    static COptions Load();
    /// Writes the five values in order; false when the profile could not be
    /// written.
    bool Store() const;
    /// The message for a number outside its range, or nullopt.
    static std::optional<QString> RangeCheck(const QString& text, std::int32_t low, std::int32_t high,
                                             std::int32_t& value);
};

class COptionsDialog : public QDialog {
    Q_OBJECT

public:
    explicit COptionsDialog(QWidget* parent = nullptr);
    /// Validates and writes the profile; an invalid field keeps the dialog.
    void accept() override;

    QLineEdit* LocationEdit() const { return _location; }
    QPushButton* BrowseButton() const { return _browse; }
    QCheckBox* ReloadBox() const { return _reload; }
    QLineEdit* RecentEdit() const { return _recent; }
    QLineEdit* ThermocoupleEdit() const { return _thermocouple; }
    QLineEdit* ThermistorEdit() const { return _thermistor; }

private:
    void _Browse();

    QLineEdit* _location;
    QPushButton* _browse;
    QCheckBox* _reload;
    QLineEdit* _recent;
    QLineEdit* _thermocouple;
    QLineEdit* _thermistor;
};

} // namespace Orvik::Quorvane

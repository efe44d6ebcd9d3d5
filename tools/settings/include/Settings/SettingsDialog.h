// The settings editor's one dialog: moves the model's values into its
// controls and back, asks before applying, browses for the configuration
// document and the workspace, and writes the report; F1 opens the tool's
// page of the user guide.
#pragma once

#include <array>

#include <QDialog>

#include "Settings/SettingsModel.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace Orvik::Settings {

/// The tool's page of the user guide (Ui/Help.h).
inline constexpr char SettingsHelpPage[] = "settings.html";

class CSettingsDialog : public QDialog {
    Q_OBJECT
public:
    /// Loads the model from the profiles and shows it.
    explicit CSettingsDialog(QWidget* parent = nullptr);

    CSettingsModel& Model() { return _model; }
    /// Controls to members; false, with the message shown and the port
    /// focused, when the port is no integer.
    bool ToMembers();
    void FromMembers();

    void accept() override;
    void BrowseConfiguration();
    void BrowseWorkspace();
    void OutputToFile();
    void About();
    void Help();

    // The controls, for tests.
    QLineEdit* monitorVersion = nullptr;
    QLineEdit* viewerVersion = nullptr;
    QLineEdit* settingsVersion = nullptr;
    QLineEdit* configurationPath = nullptr;
    QLineEdit* lastWorkspace = nullptr;
    QCheckBox* loadLastWorkspace = nullptr;
    QLineEdit* port = nullptr;
    QButtonGroup* units = nullptr;
    std::array<QSpinBox*, 4> address{};
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* output = nullptr;
    QPushButton* browseConfiguration = nullptr;
    QPushButton* browseWorkspace = nullptr;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void _Browse(QString& member, const QString& filter, const QString& suffix);

    CSettingsModel _model;
};

} // namespace Orvik::Settings

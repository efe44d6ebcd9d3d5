// The subset tool's dialog: guidance text, the list of visible probes and the
// Load QVC, Save As and Cancel/Exit buttons over CParserLogic; F1 opens the
// tool's page of the user guide.
#pragma once

#include <QDialog>

#include "Parser/ParserLogic.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace Orvik::Parser {

/// The tool's page of the user guide (Ui/Help.h).
inline constexpr char ParserHelpPage[] = "parser.html";

class CParserDialog : public QDialog {
    Q_OBJECT
public:
    explicit CParserDialog(QWidget* parent = nullptr);

    void Load();
    void SaveAs();
    void About();
    void Help();
    const CParserLogic& Logic() const { return _logic; }

    // The controls, for tests.
    QLabel* instruction = nullptr;
    QListWidget* probes = nullptr;
    QPushButton* load = nullptr;
    QPushButton* save = nullptr;
    QPushButton* close = nullptr;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void _Show();

    CParserLogic _logic;
};

} // namespace Orvik::Parser

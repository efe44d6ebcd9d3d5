/*
 * Puts the widgets of the subset tool over a CParserLogic, which holds the document, the guidance
 * text and the button states. Each user action is passed to the logic first, and _Show then copies
 * its text and states back into the controls. The probe list is the exception: Load alone refills
 * it, and its rows carry the model positions that SaveAs later collects.
 */
#include "Parser/ParserDialog.h"

#include <algorithm>

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tools/ToolProgram.h"
#include "Ui/Help.h"

namespace Orvik::Parser {

CParserDialog::CParserDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromLatin1(Caption));
    instruction = new QLabel(this);
    instruction->setWordWrap(true);
    // Keeps room for five lines, since the guidance changes between texts of different length.
    instruction->setMinimumHeight(instruction->fontMetrics().lineSpacing() * 5);
    probes = new QListWidget(this);
    probes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    load = new QPushButton(tr("Load QVC"), this);
    save = new QPushButton(tr("Save As"), this);
    save->setDefault(true);
    close = new QPushButton(this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(instruction);
    layout->addWidget(probes, 1);
    layout->addLayout(buttons);

    auto* help = new QAction(this);
    help->setShortcut(QKeySequence::HelpContents);
    addAction(help);
    connect(help, &QAction::triggered, this, &CParserDialog::Help);

    connect(load, &QPushButton::clicked, this, &CParserDialog::Load);
    connect(save, &QPushButton::clicked, this, &CParserDialog::SaveAs);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(probes, &QListWidget::itemSelectionChanged, this, [this] {
        _logic.SelectionChanged(static_cast<int>(probes->selectedItems().size()));
        _Show();
    });
    _Show();
}

// Has to follow any call that can change the logic's state, because the logic does not signal its
// changes. It leaves the list alone.
void CParserDialog::_Show()
{
    instruction->setText(_logic.Instruction());
    save->setEnabled(_logic.SaveEnabled());
    close->setText(_logic.CloseText());
}

void CParserDialog::Load()
{
    // A cancelled or refused load skips this block, so the old rows and their selection stay
    // matched to the model that was kept.
    if (_logic.Load(this)) {
        // Refilling empties the selection first, which sets the guidance.
        const QSignalBlocker quiet(probes);
        probes->clear();
        for (const CParserLogic::Item& item : _logic.Items()) {
            auto* row = new QListWidgetItem(item.text, probes);
            // A row number is not a model position, because hidden inputs get no row: with inputs
            // 0, 2 and 3 visible, row 1 carries 2.
            row->setData(Qt::UserRole, item.position);
        }
        // The blocked signal did not reach the selection handler, so the logic is told here; this
        // also disables Save As until a probe is picked.
        _logic.SelectionChanged(0);
    }
    _Show();
}

void CParserDialog::SaveAs()
{
    std::vector<int> positions;
    for (int row = 0; row < probes->count(); ++row)
        if (probes->item(row)->isSelected()) positions.push_back(probes->item(row)->data(Qt::UserRole).toInt());
    // CParserLogic::SaveAs expects ascending positions; sorting keeps that true whatever order the
    // rows have.
    std::sort(positions.begin(), positions.end());
    _logic.SaveAs(positions, this);
    _Show();
}

void CParserDialog::About()
{
    Tools::AboutShow(this, tr("About QVParser"),
                     {tr("QVParser Version 1.0"), tr("A tool for making reduced subsets of qvc files.")});
}

void CParserDialog::Help()
{
    Ui::HelpShow(QString::fromLatin1(ParserHelpPage));
}

void CParserDialog::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(tr("&About QVParser..."), this, &CParserDialog::About);
    menu.exec(event->globalPos());
}

} // namespace Orvik::Parser

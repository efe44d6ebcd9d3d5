// What both tools' programs share: their start (no arguments of their own,
// one dialog, exit 0 when it closes) and their About box.
#pragma once

#include <optional>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>

#include "Ui/Console.h"
#include "Ui/FileSizeLimit.h"
#include "Ui/Program.h"
#include "Ui/UiServices.h"

namespace Orvik::Tools {

/// Runs `Dialog` as the program `usage.name`. A lone --help, -h or --version
/// is answered (Ui/Console.h); arguments QApplication does not take are
/// refused: "NAME: unknown argument: X" and the usage on standard error,
/// exit 2. A save past a file size limit fails (Ui/FileSizeLimit.h).
template <class Dialog> int ToolMain(int argc, char* argv[], const Ui::Usage& usage)
{
    Ui::FileSizeLimitWritesFail();
    if (const std::optional<int> status = Ui::ConsoleAnswered(argc, argv, usage)) return *status;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(usage.name));
    Ui::ProgramLookSet();
    if (argc > 1) return Ui::ArgumentsRefused(usage, std::string("unknown argument: ") + argv[1]);
    Dialog dialog;
    dialog.exec();
    return 0;
}

/// Shows an About box with its lines, the suite's version and an OK button.
inline void AboutShow(QWidget* parent, const QString& title, const QStringList& lines)
{
    QDialog about(parent);
    about.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&about);
    for (const QString& line : lines)
        layout->addWidget(new QLabel(line, &about));
    layout->addWidget(new QLabel(Ui::ProductLineGet(), &about));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(buttons);
    Ui::DialogRun(about);
}

} // namespace Orvik::Tools

// The viewer's export as a user makes it, for the tests that run it under a
// file size limit of its own.
//
//   qvviewer_export_child LOG FOLDER NAME
//     starts as QVViewer starts, its handling of a file size limit first,
//     then exports LOG through File > Export as text into FOLDER (NAME.csv),
//     replacing the file there, with a scripted user who agrees to every
//     box. Writes each box's text on its output ("box: TEXT"), then what
//     the script did not foresee ("unforeseen: ..."), then "goes on", and
//     ends with 0.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include "Export/ExportDialog.h"
#include "Ui/FileSizeLimit.h"
#include "Ui/ScriptedUi.h"
#include "Viewer/MainFrame.h"
#include "Viewer/ViewerApp.h"

namespace {

constexpr int TextFormat = 3; // the format box's last entry: text (.csv)

void Say(const char* what, const QString& text)
{
    std::printf("%s: %s\n", what, text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char* argv[])
{
    Orvik::Ui::FileSizeLimitWritesFail();
    if (argc != 4) return 2;
    QApplication application(argc, argv);
    const QString log = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    auto user = std::make_shared<Orvik::Ui::CScriptedUi>();
    const Orvik::Ui::CServicesScope scope(user);
    user->File(log);
    user->Dialog([&](QDialog& dialog) {
        auto& exporter = dynamic_cast<Orvik::Quorvane::Database::CExportDialog&>(dialog);
        exporter.FormatBox()->setCurrentIndex(TextFormat);
        exporter.LocationEdit()->setText(folder + "/");
        exporter.DescriptionEdit()->setText(name);
        user->Answer(Orvik::Ui::Button::Yes); // replace the file
        user->Answer(Orvik::Ui::Button::Ok);  // what the export says
        dialog.accept();
    });
    Orvik::Quorvane::Viewer::CQVViewerApp viewer;
    if (viewer.InitInstance({})) return 1;
    viewer.MainFrameGet()->OnExport();
    for (const QString& text : user->BoxTexts())
        Say("box", text);
    for (const QString& failure : user->Failures())
        Say("unforeseen", failure);
    std::printf("goes on\n");
    return 0;
}

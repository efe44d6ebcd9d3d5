#include "Ui/Help.h"

#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "Plintho/Process/ProgramStarter.h"
#include "Ui/UiServices.h"

namespace Orvik::Ui {

namespace {

// What opens a file in the user's browser on the desktop (xdg-utils).
constexpr char DesktopOpener[] = "xdg-open";

// Set by tests on the user-interface thread.
QString folderSet;
HelpOpener openerSet;

/// Starts the desktop's opener on the page. When the suite's program starter
/// itself could not run, the reason names it, else it is empty.
bool DesktopOpen(const QUrl& url, QString& starterFailure)
{
    const Plintho::Process::StartResult started = Plintho::Process::CProgramStarter().Start(
        DesktopOpener, {DesktopOpener, url.toString(QUrl::FullyEncoded).toStdString()});
    if (!started.starter.empty()) starterFailure = QString::fromStdString(started.ReasonGet());
    return started.Started();
}

QString Folder()
{
    if (!folderSet.isEmpty()) return folderSet;
    // QV_PROGRAM_TO_HELP: the guide's folder from the programs' (QvTargets.cmake).
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" QV_PROGRAM_TO_HELP));
}

} // namespace

QString HelpPathGet(const QString& page)
{
    return Folder() + QLatin1Char('/') + page;
}

void HelpShow(const QString& page)
{
    const QString path = HelpPathGet(page);
    if (!QFileInfo(path).isFile()) {
        MessageBox(QStringLiteral("The user guide was not found: it was looked for at ") + path + QLatin1Char('.'));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    QString starterFailure;
    if (openerSet ? openerSet(url) : DesktopOpen(url, starterFailure)) return;
    if (!starterFailure.isEmpty())
        MessageBox(QStringLiteral("The user guide ") + path + QStringLiteral(" could not be shown: ") + starterFailure +
                   QLatin1Char('.'));
    else
        MessageBox(QStringLiteral("The desktop found no program to show the user guide ") + path + QLatin1Char('.'));
}

CHelpScope::CHelpScope(QString folder, HelpOpener opener)
{
    folderSet = std::move(folder);
    openerSet = std::move(opener);
}

CHelpScope::~CHelpScope()
{
    folderSet.clear();
    openerSet = nullptr;
}

} // namespace Orvik::Ui

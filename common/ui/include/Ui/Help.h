// The user guide: hand-written HTML pages (docs/guide) that the build puts in
// share/quorvane/help of the build tree and the install puts in the same
// place under its prefix, beside the programs' bin/. A program's help command
// opens its page in the desktop's browser through xdg-open, started as the
// suite starts every program (Plintho/Process/ProgramStarter.h).
#pragma once

#include <functional>

#include <QString>

class QUrl;

namespace Orvik::Ui {

/// Asks the desktop to open a page; false when nothing could.
using HelpOpener = std::function<bool(const QUrl&)>;

/// Where the guide's `page` is looked for: share/quorvane/help/PAGE beside
/// the running program's bin/.
QString HelpPathGet(const QString& page);
/// Opens `page` in the desktop's browser; when it is not there, or nothing
/// opens it, a box says so and names the path.
void HelpShow(const QString& page);

/// For tests: for the life of the scope the guide is looked for in `folder`
/// (empty: where the program's is) and opened with `opener`.
class CHelpScope {
public:
    CHelpScope(QString folder, HelpOpener opener);
    ~CHelpScope();
    CHelpScope(const CHelpScope&) = delete;
    CHelpScope& operator=(const CHelpScope&) = delete;
};

} // namespace Orvik::Ui

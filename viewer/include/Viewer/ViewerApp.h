// The viewer's start: the profile's version, the main window, and a log
// named on the command line opened before the window shows.
#pragma once

#include <memory>

#include <QStringList>

#include "Viewer/ViewerDoc.h"

namespace Orvik::Quorvane::Viewer {

class CMainFrame;

class CQVViewerApp {
public:
    CQVViewerApp();
    ~CQVViewerApp();

    /// Start-up; the exit status when the program must end at once (a
    /// command-line file that cannot be read: a box naming it, 1).
    std::optional<int> InitInstance(const QStringList& arguments);

    CQVViewerDoc& DocumentGet() { return _document; }
    CMainFrame* MainFrameGet() const { return _frame.get(); }

private:
    CQVViewerDoc _document;
    std::unique_ptr<CMainFrame> _frame;
};

} // namespace Orvik::Quorvane::Viewer

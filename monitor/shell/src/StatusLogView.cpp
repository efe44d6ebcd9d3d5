/*
 * Shows the device-status log in a read-only text view that collects new text on a timer and drops
 * its oldest lines beyond LineLimit.
 */
#include "Shell/StatusLogView.h"

#include "Shell/DeviceAccess.h"

namespace Orvik::Quorvane {

CStatusLogView::CStatusLogView(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setMaximumBlockCount(LineLimit);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(&_timer, &QTimer::timeout, this, &CStatusLogView::Update);
    _timer.start(IntervalMilliseconds);
}

void CStatusLogView::Update()
{
    CDeviceStatusDialog* log = CDeviceAccess::StatusLog();
    if (log == nullptr) return;
    std::string text = log->Take();
    if (text.empty()) return;
    std::erase(text, '\r');
    // Text goes in at the cursor, which the user may have moved by clicking.
    moveCursor(QTextCursor::End);
    insertPlainText(QString::fromStdString(text));
    moveCursor(QTextCursor::End);
}

} // namespace Orvik::Quorvane

// The window of the device-status log: a read-only text that takes what the
// devices logged every 500 ms, on the user-interface thread.
#pragma once

#include <QPlainTextEdit>
#include <QTimer>

namespace Orvik::Quorvane {

class CStatusLogView : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int IntervalMilliseconds = 500;
    /// Lines kept; older ones scroll away.
    static constexpr int LineLimit = 5000;

    explicit CStatusLogView(QWidget* parent = nullptr);
    /// Takes the log's pending text now.
    void Update();

private:
    QTimer _timer;
};

} // namespace Orvik::Quorvane

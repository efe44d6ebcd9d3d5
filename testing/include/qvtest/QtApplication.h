// Qt test support: the one QApplication of a test executable, off screen
// unless the environment names a platform. It is never destroyed: Qt's
// objects must not outlive it during the process's exit.
#pragma once

#include <ostream>

#include <QApplication>
#include <QPoint>
#include <QSize>
#include <QString>

namespace qvtest {

inline QApplication& Application()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qvtest";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

} // namespace qvtest

/// GoogleTest prints Qt texts, places and sizes readably.
inline void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QPoint& point, std::ostream* stream)
{
    *stream << point.x() << "," << point.y();
}
inline void PrintTo(const QSize& size, std::ostream* stream)
{
    *stream << size.width() << "x" << size.height();
}

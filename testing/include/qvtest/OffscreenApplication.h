// A Qt application for a widget test unless one runs already; off screen
// unless the environment names a platform, so the test also runs without a
// display.
#pragma once

#include <QApplication>
#include <memory>

namespace qvtest {

inline std::unique_ptr<QApplication> OffscreenApplication()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qvtest";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance()) return nullptr;
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace qvtest

// Tests on a desktop as a user's looks (testing/desktop-run: a virtual
// display of 1280x800 with a window manager that draws title bars): where a
// window opens, how large, and the caption its title bar shows, of the
// test's own windows and of a program it started. Only the
// test executables that qv_tests builds with DESKTOP run on it. Without it
// (no Xvfb or openbox installed) their tests skip, except under CI, which
// installs both: there a test that cannot reach the desktop fails.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include "qvtest/Ci.h"
#include "qvtest/EventsUntil.h"
#include "qvtest/QtApplication.h"

namespace qvtest {

/// Waits until the window manager has framed a shown window (its title bar
/// known to Qt) and the frame stays where it is.
inline bool FramedWait(QWidget& window)
{
    QRect last;
    int still = 0;
    return EventsUntil([&] {
        const QWindow* handle = window.windowHandle();
        if (!window.isVisible() || handle == nullptr || handle->frameMargins().top() <= 0) return false;
        still = window.frameGeometry() == last ? still + 1 : 0;
        last = window.frameGeometry();
        return still >= 20;
    });
}

/// Why a test cannot run on the desktop, or empty when it can: the Qt
/// application made there, and the window manager up (a first window
/// framed).
inline std::string DesktopMissingGet()
{
    if (qEnvironmentVariableIsEmpty("QV_DESKTOP")) return "no desktop: Xvfb and openbox are not installed";
    Application();
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return "the desktop's display was not reached: the platform is " +
               QGuiApplication::platformName().toStdString();
    static const bool managed = [] {
        QWidget probe;
        probe.resize(100, 100);
        probe.show();
        return FramedWait(probe);
    }();
    return managed ? std::string() : "the desktop's window manager framed no window";
}

/// Whether a test that cannot run on the desktop fails rather than skips:
/// under CI, which installs the desktop, and wherever testing/desktop-run
/// started one.
inline bool DesktopRequired()
{
    return UnderCi() || !qEnvironmentVariableIsEmpty("QV_DESKTOP");
}

namespace detail {

inline xcb_atom_t AtomGet(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

/// The bytes of a window's property of the given type.
inline QByteArray PropertyGet(xcb_connection_t* connection, xcb_window_t window, const char* name, xcb_atom_t type)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, AtomGet(connection, name), type, 0, 4096), nullptr);
    if (reply == nullptr) return QByteArray();
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

inline xcb_connection_t* ConnectionGet()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

inline QString CaptionOf(xcb_connection_t* connection, xcb_window_t window)
{
    return QString::fromUtf8(PropertyGet(connection, window, "_NET_WM_NAME", AtomGet(connection, "UTF8_STRING")));
}

} // namespace detail

/// The caption the window manager shows: the window's _NET_WM_NAME.
inline QString CaptionShownGet(const QWidget& window)
{
    xcb_connection_t* connection = detail::ConnectionGet();
    if (connection == nullptr) return QString();
    return detail::CaptionOf(connection, static_cast<xcb_window_t>(window.winId()));
}

/// The captions the window manager shows for the windows it manages of
/// another process (_NET_CLIENT_LIST, each window's _NET_WM_PID).
inline QStringList CaptionsOfProcessGet(qint64 pid)
{
    xcb_connection_t* connection = detail::ConnectionGet();
    if (connection == nullptr) return QStringList();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const QByteArray clients = detail::PropertyGet(connection, root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    QStringList captions;
    for (qsizetype at = 0; at + 4 <= clients.size(); at += 4) {
        xcb_window_t window = 0;
        std::memcpy(&window, clients.constData() + at, 4);
        const QByteArray owner = detail::PropertyGet(connection, window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        std::uint32_t ownerPid = 0;
        if (owner.size() != 4) continue;
        std::memcpy(&ownerPid, owner.constData(), 4);
        if (ownerPid == pid) captions << detail::CaptionOf(connection, window);
    }
    return captions;
}

} // namespace qvtest

/// Opens a desktop test: returns from it, failed where the desktop is
/// required (DesktopRequired) and skipped elsewhere, when it cannot run.
#define QV_DESKTOP_TEST_START()                                                                                        \
    do {                                                                                                               \
        if (const std::string missing = qvtest::DesktopMissingGet(); !missing.empty()) {                               \
            if (qvtest::DesktopRequired()) FAIL() << missing;                                                          \
            GTEST_SKIP() << missing;                                                                                   \
        }                                                                                                              \
    } while (false)

// What the window and tray tests need of the X display they run on (under
// xvfb-run): a check that there is one, a close request as a window manager
// sends it, the X tools' view of a window, and a tray host.
#pragma once

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <cstring>

namespace wendlemark::testkit {

// For SetUp(): the tests need the X platform; elsewhere they skip.
#define WENDLEMARK_REQUIRE_X_DISPLAY()                                             \
    do {                                                                           \
        if (QGuiApplication::platformName() != QLatin1String("xcb"))               \
            GTEST_SKIP() << "needs an X display: run under xvfb-run (platform is " \
                         << QGuiApplication::platformName().toStdString() << ")";  \
    } while (false)

inline xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// What a window manager sends when the user clicks the title bar's close
// button: WM_PROTOCOLS with WM_DELETE_WINDOW. Any client's window.
inline void sendDeleteWindow(xcb_window_t window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* connection = x11->connection();
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = internAtom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

inline void sendDeleteWindow(QWindow& window) {
    sendDeleteWindow(static_cast<xcb_window_t>(window.winId()));
}

// The output of an X tool (xprop, xwininfo) about the window.
inline QString describeWindow(const QString& tool, QWindow& window, QStringList arguments = {}) {
    QProcess process;
    process.start(tool,
                  QStringList{QStringLiteral("-id"), QString::number(window.winId())} + arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// One window of the display as `xwininfo -root -tree` lists it.
struct XTreeWindow {
    xcb_window_t id = 0;
    QString name;               // WM_NAME, empty for none
    QString instance;           // WM_CLASS's instance name, empty for none
    QRect geometry;             // relative to its parent
    QStringList ancestorNames;  // parent first, up to (not including) the root
    bool isTopLevel() const { return ancestorNames.isEmpty(); }
};

// Every window of the display below the root, other clients' too.
inline QList<XTreeWindow> windowTree() {
    QProcess process;
    process.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        ADD_FAILURE() << "xwininfo failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    static const QRegularExpression line(QStringLiteral(
        R"re(^( *)(0x[0-9a-f]+) (?:"(.*?)"|\(has no name\)): \((?:"([^"]*)" "[^"]*")?\) +)re"
        R"re((\d+)x(\d+)\+(-?\d+)\+(-?\d+))re"));
    QList<XTreeWindow> windows;
    // Indentation and name of the windows above the current line.
    QList<std::pair<qsizetype, QString>> parents;
    for (const QString& text :
         QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        const qsizetype indent = m.capturedLength(1);
        while (!parents.isEmpty() && parents.last().first >= indent)
            parents.removeLast();
        XTreeWindow window;
        window.id = static_cast<xcb_window_t>(m.captured(2).toUInt(nullptr, 16));
        window.name = m.captured(3);
        window.instance = m.captured(4);
        window.geometry = QRect(m.captured(7).toInt(), m.captured(8).toInt(), m.captured(5).toInt(),
                                m.captured(6).toInt());
        for (auto it = parents.crbegin(); it != parents.crend(); ++it)
            window.ancestorNames.append(it->second);
        parents.append({indent, window.name});
        windows.append(window);
    }
    return windows;
}

// Whether the window is mapped and all its ancestors too.
inline bool isViewable(xcb_window_t window) {
    QProcess process;
    process.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput())
        .contains(QStringLiteral("Map State: IsViewable"));
}

// trayer as the tray host, for as long as the object lives.
class TrayHost {
public:
    TrayHost() {
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                        QStringLiteral("right"), QStringLiteral("--widthtype"),
                        QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("100"),
                        QStringLiteral("--height"), QStringLiteral("24")});
        EXPECT_TRUE(process_.waitForStarted(5000)) << "trayer did not start";
        EXPECT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000))
            << "trayer did not take the tray";
    }
    ~TrayHost() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
        // Qt hears of the tray's end from the X server, a moment later.
        EXPECT_TRUE(
            QTest::qWaitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 5000));
    }

private:
    QProcess process_;
};

}  // namespace wendlemark::testkit

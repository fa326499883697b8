// One state of a screenshot family (the families' Shots.qml under
// ui/shots/) on a window of its own, as the screenshots and the truncation
// check both show it: the fixture back at a first start, in the language
// asked for, motion off, the system appearance asked for, the family
// prepared for the state, and its page made in the family's context at the
// window's size.
//
// A family is a QtObject with `screen` (its name in file names), `states`,
// `compact` (whether it has a compact layout), `prepare(state)` and `page`
// (the component of the page to show); optionally `desktopOnly`, the states
// that have no compact layout of their own, and `gallery`, true for a
// gallery of components rather than a screen of the application.
//
// Main thread only.
#pragma once

#include <QList>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QUrl>
#include <memory>

class QQuickItem;

namespace wendlemark {

class UiFixture;

// The families' Shots.qml files, in name order (none when the binary does
// not hold them).
QList<QUrl> shotFamilies();

// Whether the family shows `state` at the compact width.
bool hasCompactShot(const QObject& family, const QString& state);

struct ShotLayout {
    const char* name;
    int width;
    int height;
};
inline constexpr ShotLayout kDesktopShot{"desktop", 1080, 700};
inline constexpr ShotLayout kCompactShot{"compact", 390, 844};
// The smallest window the application allows (the desktop layout).
inline constexpr ShotLayout kMinimumShot{"minimum", 860, 560};

class ShotStage {
public:
    struct Setting {
        // Empty: the fixture's default (English).
        QString language;
        QString state;
        bool dark = false;
        QSize size;
    };

    // The state shown, or null with `error` set when the family gives no
    // page or the page cannot be made.
    static std::unique_ptr<ShotStage> show(UiFixture& fixture, QObject& family,
                                           const Setting& setting, QString* error);
    // The page goes before its window.
    ~ShotStage();

    QQuickWindow& window() { return window_; }

    // Turns the event loop until the window has drawn its first frame and
    // then draws no other within `quietMs`: what opens a moment after the
    // page (a sheet, a menu) is open, and every layout has settled. False
    // when it still draws after `limitMs`, as something that animates does.
    bool settle(int quietMs, int limitMs);

private:
    ShotStage() = default;

    QQuickWindow window_;
    QQuickItem* page_ = nullptr;
    int frames_ = 0;
};

}  // namespace wendlemark

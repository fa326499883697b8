// The fixture's clock and how the screens look: the time the state's timers
// and texts read, the theme and language settings, the operating system's
// appearance and whether things move.
//
// Main thread only.
#pragma once

#include <QString>
#include <functional>

namespace wendlemark {

class FixtureWorld;

class FixtureClockAndAppearance {
public:
    // `nowChanged`: told when the clock moved.
    FixtureClockAndAppearance(FixtureWorld& world, std::function<void()> nowChanged);

    double nowMs() const;
    // Moves the clock; forwards fires the timers that fall due on the way.
    void setNow(double ms);
    // The theme mode setting ("system", "light", "dark").
    void setThemeMode(const QString& mode);
    // The interface language setting: "system" or a language code.
    void setLanguage(const QString& language);
    // The operating system's appearance.
    void setSystemDark(bool dark);
    void setMotion(bool on);

    // The clock at the start, a light system appearance, motion on.
    void reset();

private:
    FixtureWorld& world_;
    std::function<void()> nowChanged_;
};

}  // namespace wendlemark

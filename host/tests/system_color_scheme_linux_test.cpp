#include "system_color_scheme_linux.h"

#include <gtest/gtest.h>

#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

#include "private_bus.h"

namespace wendlemark {
namespace {

QVariant wrapped(const QVariant& value, int depth) {
    QVariant out = value;
    for (int i = 0; i < depth; ++i)
        out = QVariant::fromValue(QDBusVariant(out));
    return out;
}

TEST(SystemColorSchemeLinuxTest, PortalValuesNestedOrNot) {
    struct Case {
        QVariant value;
        std::optional<bool> dark;
    };
    const Case cases[] = {
        {QVariant(1u), true},
        {QVariant(0u), false},  // no preference
        {QVariant(2u), false},  // prefers light
        {wrapped(QVariant(1u), 1), true},
        {wrapped(QVariant(1u), 2), true},  // Read's variant in a variant
        {wrapped(QVariant(2u), 2), false},
        {wrapped(QVariant(QStringLiteral("dark")), 2), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(portalColorSchemeIsDark(c.value), c.dark) << c.value.typeName();
}

TEST(SystemColorSchemeLinuxTest, AnimationValuesNestedOrNot) {
    struct Case {
        QVariant value;
        std::optional<bool> reduced;
    };
    const Case cases[] = {
        {QVariant(false), true},
        {QVariant(true), false},
        {wrapped(QVariant(false), 1), true},  // SettingChanged's variant
        {wrapped(QVariant(false), 2), true},  // Read's variant in a variant
        {wrapped(QVariant(true), 2), false},
        {wrapped(QVariant(0u), 2), std::nullopt},  // a number is not the setting's type
        {wrapped(QVariant(QStringLiteral("false")), 2), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(portalReducedMotion(c.value), c.reduced) << c.value.typeName();
}

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kInterface = QStringLiteral("org.gnome.desktop.interface");

// A bus of the test's own with a portal's settings on it: the settings given
// as NAMESPACE KEY VALUE triples.
class PortalBus : public test::PrivateSessionBus {
public:
    explicit PortalBus(const QStringList& settings)
        : PrivateSessionBus(QStringLiteral(WENDLEMARK_TEST_PORTAL_SETTINGS), settings) {}

    // Changes a setting, as the desktop's settings panel would.
    void set(const QString& nameSpace, const QString& key, const QVariant& value) {
        control(QStringLiteral("org.freedesktop.portal.Desktop"),
                QStringLiteral("org.wendlemark.test.PortalSettings"), QStringLiteral("Set"),
                {nameSpace, key, QVariant::fromValue(QDBusVariant(value))});
    }
};

// Every case holds a dark colour scheme, which is read after the animation
// setting: once the scheme is dark, both answers are in.
TEST(SystemColorSchemeLinuxTest, ReadsTheWishForNoAnimationsFromThePortal) {
    const struct {
        const char* name;
        QStringList animations;
        bool reduced;
    } cases[] = {
        {"animations off", {kInterface, QStringLiteral("enable-animations"), "false"}, true},
        {"animations on", {kInterface, QStringLiteral("enable-animations"), "true"}, false},
        {"a portal without the setting", {}, false},
        {"the setting as a number", {kInterface, QStringLiteral("enable-animations"), "0"}, false},
        {"the key in another namespace",
         {QStringLiteral("org.gnome.desktop.a11y"), QStringLiteral("enable-animations"), "false"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PortalBus bus(QStringList{kAppearance, QStringLiteral("color-scheme"), "1"} + c.animations);
        SystemColorSchemeLinux scheme(bus.connect());
        EXPECT_FALSE(scheme.reducedMotion()) << "no until the portal has answered";
        ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.isDark(); }, 5000));
        EXPECT_EQ(scheme.reducedMotion(), c.reduced);
    }
}

TEST(SystemColorSchemeLinuxTest, FollowsThePortalsChanges) {
    PortalBus bus({kInterface, QStringLiteral("enable-animations"), "true", kAppearance,
                   QStringLiteral("color-scheme"), "1"});
    SystemColorSchemeLinux scheme(bus.connect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return scheme.isDark(); }, 5000));
    QSignalSpy motion(&scheme, &SystemColorScheme::reducedMotionChanged);
    QSignalSpy dark(&scheme, &SystemColorScheme::darkChanged);
    // The desktop goes light: a change that comes first in the process (the
    // type of its value not yet known by name to QtDBus) arrives too.
    bus.set(kAppearance, QStringLiteral("color-scheme"), 2u);
    ASSERT_TRUE(dark.wait(5000));
    EXPECT_FALSE(scheme.isDark());
    dark.clear();
    // Animations off, then dark again; changes of other settings and values
    // of another type, sent between them, leave both alone.
    bus.set(kInterface, QStringLiteral("enable-animations"), false);
    ASSERT_TRUE(motion.wait(5000));
    EXPECT_TRUE(scheme.reducedMotion());
    bus.set(QStringLiteral("org.gnome.desktop.a11y"), QStringLiteral("enable-animations"), true);
    bus.set(kInterface, QStringLiteral("enable-animations"), QStringLiteral("true"));
    bus.set(kInterface, QStringLiteral("gtk-theme"), QStringLiteral("Adwaita"));
    bus.set(kAppearance, QStringLiteral("color-scheme"), 1u);
    ASSERT_TRUE(dark.wait(5000));
    EXPECT_TRUE(scheme.isDark());
    EXPECT_TRUE(scheme.reducedMotion());
    EXPECT_EQ(motion.count(), 1);
    // On again.
    bus.set(kInterface, QStringLiteral("enable-animations"), true);
    ASSERT_TRUE(motion.wait(5000));
    EXPECT_FALSE(scheme.reducedMotion());
    EXPECT_EQ(motion.count(), 2);
    EXPECT_EQ(motion.at(0).at(0).toBool(), true);
    EXPECT_EQ(motion.at(1).at(0).toBool(), false);
}

TEST(SystemColorSchemeLinuxTest, WithoutAPortalFollowsThePaletteLightness) {
    const QPalette before = QGuiApplication::palette();
    SystemColorSchemeLinux scheme;
    EXPECT_FALSE(scheme.reducedMotion());
    QSignalSpy changes(&scheme, &SystemColorScheme::darkChanged);
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x20));
    QGuiApplication::setPalette(dark);
    QCoreApplication::processEvents();
    const bool followed = scheme.isDark();
    QGuiApplication::setPalette(before);
    QCoreApplication::processEvents();
    EXPECT_TRUE(followed);
    EXPECT_FALSE(scheme.isDark());
    EXPECT_EQ(changes.count(), 2);
}

}  // namespace
}  // namespace wendlemark

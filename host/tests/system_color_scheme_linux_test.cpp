#include "system_color_scheme_linux.h"

#include <gtest/gtest.h>

#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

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

TEST(SystemColorSchemeLinuxTest, WithoutAPortalFollowsThePaletteLightness) {
    const QPalette before = QGuiApplication::palette();
    SystemColorSchemeLinux scheme;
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

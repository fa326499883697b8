/*
 * Checks how the kit chooses palettes, runs theme changes, resolves fonts, tints images and fixes
 * the Controls style. Each theme test builds a NativeColors and hands it to a Theme, then steers
 * the Theme and reads the outcome from both objects. The font tests work on the process-wide font
 * database, so each installs faces before asking for one, and what one test adds can still be
 * there for the next. Text and window checks compare what Qt really resolved or laid out, not what
 * was requested.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <cmath>
#include <limits>
#include <memory>

#include "ui/kit/kit_setup.h"
#include "ui/kit/native_colors.h"
#include "ui/kit/theme.h"
#include "ui/kit/tinted_image_provider.h"

namespace wendlemark {
namespace {

// The expectations compare pointers, so the result has to be one of the two palettes passed in,
// not an equal copy. The NaN row fits a choice written as "t < 0.5 ? old : new": comparisons with
// NaN are false, so it lands on the new palette. Turned round to "t >= 0.5 ? new : old", the same
// input would give the old one.
TEST(LerpPaletteTest, FlipsHalfWayWithoutBlending) {
    NativeColors colors;
    const Palette* light = colors.light();
    const Palette* dark = colors.dark();
    struct Case {
        double t;
        const Palette* expected;
    };
    const Case cases[] = {
        {0.0, light},
        {0.49, light},
        {0.5, dark},
        {1.0, dark},
        {std::numeric_limits<double>::quiet_NaN(), dark},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lerpPalette(light, dark, c.t), c.expected) << "t = " << c.t;
    // Without a new palette the old one stays, at any fraction.
    EXPECT_EQ(lerpPalette(light, nullptr, 0.7), light);
    // NaN picks the new side in the table above, so the null check has to win over the fraction.
    EXPECT_EQ(lerpPalette(light, nullptr, std::nan("")), light);
}

TEST(PaletteTest, ConstantsAreCompleteAndOpaque) {
    const auto light = kLightPalette.toArray();
    const auto dark = kDarkPalette.toArray();
    // Stops here on a mismatch, because the loop indexes the names by a position in the colour
    // array.
    ASSERT_EQ(PaletteColors::names().size(), 20u);
    for (std::size_t i = 0; i < light.size(); ++i) {
        EXPECT_EQ(qAlpha(light[i]), 255) << PaletteColors::names()[i];
        EXPECT_EQ(qAlpha(dark[i]), 255) << PaletteColors::names()[i];
    }
    // First, middle and last fields, so that an order slip shows.
    EXPECT_EQ(kLightPalette.canvasBase, 0xFFF5F5F7u);
    EXPECT_EQ(kDarkPalette.canvasBase, 0xFF1E1E20u);
    EXPECT_EQ(kLightPalette.inkFaint, 0xFFCFD1D6u);
    EXPECT_EQ(kDarkPalette.accent, 0xFF4DB6C2u);
    EXPECT_EQ(kLightPalette.knob, 0xFFFFFFFFu);
    EXPECT_EQ(kDarkPalette.knob, 0xFF6A6A6Eu);
    // Ties a name to its position: an entry added or moved ahead of the twelfth shifts this one.
    EXPECT_STREQ(PaletteColors::names()[11], "accent");
}

TEST(ThemeTest, SystemAppearanceAnimatesAndFlipsThePaletteHalfWay) {
    NativeColors colors;
    Theme theme(colors);
    theme.applyModeNow(QStringLiteral("system"));
    ASSERT_EQ(colors.current(), colors.light());
    // The spy starts after applyModeNow, so the count at the end covers only the change to dark.
    QSignalSpy flips(&colors, &NativeColors::currentChanged);

    theme.setSystemDark(true);
    EXPECT_TRUE(theme.dark());
    // The target, dark(), switches at once, while the colours follow the fraction, which still
    // stands at the start.
    EXPECT_EQ(theme.fraction(), 0.0);
    // Seeking sets the fraction directly, so the test can stop just short of the flip without
    // waiting on a clock.
    theme.seek(0.49);
    EXPECT_EQ(colors.current(), colors.light());
    // The window colour blends meanwhile.
    const QRgb halfway = theme.blended()->colors().canvasBase;
    EXPECT_NE(halfway, kLightPalette.canvasBase);
    EXPECT_NE(halfway, kDarkPalette.canvasBase);
    theme.seek(0.5);
    EXPECT_EQ(colors.current(), colors.dark());
    theme.seek(1.0);
    EXPECT_EQ(theme.blended()->colors(), kDarkPalette);
    // One announcement for the whole run: going on from 0.5 to 1.0 must not report the palette
    // again.
    EXPECT_EQ(flips.count(), 1);
}

TEST(ThemeTest, FixedModesOverrideTheSystemAndTheFirstValueIsTakenAtOnce) {
    NativeColors colors;
    Theme theme(colors);
    // The system is dark before the mode is applied, so "light" has something to override. The
    // fraction of 1.0 below means that no run is left in progress.
    theme.setSystemDark(true);
    theme.applyModeNow(QStringLiteral("light"));
    EXPECT_FALSE(theme.dark());
    EXPECT_EQ(theme.fraction(), 1.0);
    EXPECT_EQ(colors.current(), colors.light());
    EXPECT_EQ(theme.blended()->colors(), kLightPalette);

    // With motion off, setMode has to reach the end by itself: no seek follows before the palette
    // is read.
    theme.setMotion(false);
    theme.setMode(QStringLiteral("dark"));
    EXPECT_EQ(colors.current(), colors.dark());
    theme.setMode(QStringLiteral("nonsense"));  // counts as "system": dark here
    EXPECT_EQ(theme.mode(), QStringLiteral("system"));
    EXPECT_EQ(colors.current(), colors.dark());
}

TEST(KitFontsTest, EachWeightPicksTheFamilysOwnFace) {
    installKitFonts();
    struct Case {
        const char* family;
        int weight;
        const char* style;
    };
    // Style names are compared exactly as the faces spell them: the body family writes "Semi Bold"
    // with a space, the other two "SemiBold".
    const Case cases[] = {
        {kHeadingFontFamily, QFont::Normal, "Regular"},
        {kHeadingFontFamily, QFont::DemiBold, "SemiBold"},
        {kHeadingFontFamily, QFont::Bold, "Bold"},
        {kBodyFontFamily, QFont::Normal, "Regular"},
        {kBodyFontFamily, QFont::DemiBold, "Semi Bold"},
        {kBodyFontFamily, QFont::Bold, "Bold"},
        {kMonoFontFamily, QFont::Normal, "Regular"},
        {kMonoFontFamily, QFont::DemiBold, "SemiBold"},
        {kMonoFontFamily, QFont::Bold, "Bold"},
    };
    for (const Case& c : cases) {
        QFont font(QString::fromLatin1(c.family));
        font.setWeight(static_cast<QFont::Weight>(c.weight));
        // QFont only repeats the request; QFontInfo tells which face was matched, so a substitute
        // shows up here.
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), QString::fromLatin1(c.family)) << c.family << " " << c.weight;
        EXPECT_EQ(info.styleName(), QString::fromLatin1(c.style)) << c.family << " " << c.weight;
    }
    QFont icons(QString::fromLatin1(kIconFontFamily));
    EXPECT_EQ(QFontInfo(icons).family(), QString::fromLatin1(kIconFontFamily));
}

TEST(KitFontsTest, TabularFaceLinesDigitsUp) {
    installKitFonts();
    for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold}) {
        QFont tabular(QString::fromLatin1(kTabularFontFamily));
        tabular.setPixelSize(13);
        tabular.setWeight(weight);
        // The family is checked before measuring, since a substitute with equally wide digits
        // would pass the width check too.
        EXPECT_EQ(QFontInfo(tabular).family(), QString::fromLatin1(kTabularFontFamily));
        const QFontMetricsF metrics(tabular);
        EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("1111")),
                  metrics.horizontalAdvance(QStringLiteral("0000")))
            << weight;
    }
    // The plain face keeps its proportional digits: the copy is what differs.
    QFont body(QString::fromLatin1(kBodyFontFamily));
    body.setPixelSize(13);
    const QFontMetricsF metrics(body);
    EXPECT_LT(metrics.horizontalAdvance(QStringLiteral("1111")),
              metrics.horizontalAdvance(QStringLiteral("0000")));
}

// The families that actually draw `text` in `family`, fallbacks included.
QStringList drawingFamilies(const char* family, const QString& text) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(16);
    // Glyph runs exist only once a line has been laid out between beginLayout and endLayout. Each
    // run carries the raw font that draws it, which is where a fallback becomes visible.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns())
        families << run.rawFont().familyName();
    // One family may supply several runs. With repeats gone, a one-element list means that a
    // single family drew the whole text.
    families.removeDuplicates();
    return families;
}

void expectTheFallbacks() {
    // Cyrillic headings in the text face rather than the system's default.
    EXPECT_EQ(drawingFamilies(kHeadingFontFamily, QStringLiteral("Настройки")),
              QStringList{QString::fromLatin1(kBodyFontFamily)});
    EXPECT_EQ(drawingFamilies(kHeadingFontFamily, QStringLiteral("Settings")),
              QStringList{QString::fromLatin1(kHeadingFontFamily)});
    // Japanese in the CJK face, from headings and text alike.
    for (const char* family : {kHeadingFontFamily, kBodyFontFamily})
        EXPECT_EQ(drawingFamilies(family, QStringLiteral("削除")),
                  QStringList{QStringLiteral("Noto Sans CJK JP")})
            << family;
}

TEST(KitFontsTest, LettersTheFacesLackComeFromTheRightFallback) {
    installKitFonts();
    expectTheFallbacks();
}

// The program loads the system's font matcher on a thread of its own while
// it starts; the headings' fallback rule still goes in before any text.
TEST(KitFontsTest, AMatcherLoadedAheadKeepsTheFallbacks) {
    // Runs ahead of installKitFonts on purpose: the fallback rule has to hold even when the
    // matcher was started first.
    prepareFontMatcher();
    prepareFontMatcher();  // once per process
    installKitFonts();
    expectTheFallbacks();
}

// A window whose text is laid out keeps it when faces it does not use are
// added; the rest of the application still hears of them, and the window
// hears of the next face added.
TEST(KitFontsTest, FacesAddedUnseenLeaveAWindowsTextAsLaidOut) {
    installLaunchFonts();
    QQuickWindow window;
    window.resize(240, 80);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\n"
        "Text { property int layouts: 0; text: 'Launch'\n"
        "       onLineLaidOut: (line) => ++layouts }",
        QUrl());
    // Declared after the window and the engine, so the item is destroyed before both. Setting its
    // parent item below only places it in the scene; ownership stays here.
    const std::unique_ptr<QObject> text(component.create());
    ASSERT_NE(text, nullptr) << component.errorString().toStdString();
    qobject_cast<QQuickItem*>(text.get())->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Grabbing renders a frame at once, which brings pending layout up to date, so the counter
    // read next is a settled baseline.
    window.grabWindow();
    const int laidOut = text->property("layouts").toInt();
    ASSERT_GT(laidOut, 0);

    QSignalSpy heard(qGuiApp, &QGuiApplication::fontDatabaseChanged);
    // A failed ASSERT inside the lambda leaves only the lambda; the failure is recorded and the
    // test carries on.
    addFacesUnseenByWindows(
        [] { ASSERT_GE(QFontDatabase::addApplicationFont(":/fonts/Inter-Bold.otf"), 0); });
    EXPECT_EQ(heard.count(), 1);
    window.grabWindow();
    EXPECT_EQ(text->property("layouts").toInt(), laidOut);

    // Added the ordinary way, this face must cause a new layout, which proves that the window is
    // deaf only during the call above.
    ASSERT_GE(QFontDatabase::addApplicationFont(":/fonts/GeistMono-Bold.ttf"), 0);
    window.grabWindow();
    EXPECT_GT(text->property("layouts").toInt(), laidOut);
}

TEST(TintedImageProviderTest, FillsTheAssetsShapeInTheColourAtTheAskedSize) {
    TintedImageProvider provider;
    QSize size;
    const QImage logo =
        provider.requestImage(QStringLiteral("logo.png/4db6c2"), &size, QSize(46, 46));
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(size, QSize(46, 46));
    EXPECT_EQ(logo.size(), QSize(46, 46));
    int shape = 0;
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            const QRgb pixel = logo.pixel(x, y);
            // Partly covered edge pixels are left out, since their colour can be rounded when
            // alpha is divided out.
            if (qAlpha(pixel) < 255)
                continue;
            ++shape;
            EXPECT_EQ(pixel, 0xFF4DB6C2u) << x << "," << y;
        }
    }
    // Without this, an image with no opaque pixel would pass the loop unchecked.
    EXPECT_GT(shape, 0);
    // Without a size asked for, the asset's own.
    EXPECT_EQ(provider.requestImage(QStringLiteral("logo.png/000000"), &size, QSize()).size(),
              QSize(92, 92));
    // In turn: an unknown asset, a colour that is not hex, no colour at all, and two names that
    // carry a path. Each gives a null image.
    for (const char* id : {"missing.png/4db6c2", "logo.png/nocolour", "logo.png",
                           "../logo.png/4db6c2", "/assets/logo.png/4db6c2"}) {
        EXPECT_TRUE(provider.requestImage(QString::fromLatin1(id), &size, QSize()).isNull()) << id;
    }
}

// A desktop session may name a Controls style of its own in the
// environment; the screens are drawn in the kit's style all the same.
TEST(KitStyleTest, TheControlsTakeTheBasicStyleWhateverTheEnvironmentNames) {
    // Has to come before the first Controls import, since the style is settled when that import
    // loads and cannot change afterwards.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Fusion");
    installLaunchFonts();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick.Controls\nButton {}", QUrl());
    const std::unique_ptr<QObject> button(component.create());
    ASSERT_NE(button, nullptr) << component.errorString().toStdString();
    EXPECT_EQ(QQuickStyle::name(), QStringLiteral("Basic"));
}

}  // namespace
}  // namespace wendlemark

// A setup code as the page shows it, read back as a scanner reads it: a
// real database exported and encoded, the QR item drawn in a window in
// either theme, the window grabbed, the grab decoded and the code's document
// compared with the export. CTest runs it at the screen's own scale and
// again with QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <string>

#include "data/app_database.h"
#include "data/setup_code.h"
#include "data/setup_document.h"
#include "tests/setup_test_support.h"
#include "ui/bridge/setup/decode_image.h"
#include "ui/bridge/setup/qr_code_item.h"
#include "ui/kit/palette.h"
#include "util/sqlite.h"

namespace wendlemark {
namespace {

using Clock = std::chrono::system_clock;

// Rules whose patterns compress badly, so a few of them fill a code.
void addRules(SetupDocument& document, int count) {
    std::uint32_t seed = 12345;
    auto& rules = document.filtersByPairing["p-2"];
    for (int i = 0; i < count; ++i) {
        std::string pattern = "folder-";
        for (int k = 0; k < 24; ++k) {
            seed = seed * 1103515245U + 12345U;
            pattern += "0123456789abcdef"[(seed >> 16) % 16];
        }
        rules.push_back(FilterRuleRecord{
            .id = "x-" + std::to_string(i),
            .pairingId = "p-2",
            .position = static_cast<int>(rules.size()),
            .rule = FilterRule(FilterAction::exclude, pattern + "/**", FilterTarget::files)});
    }
}

class SetupCodeRoundTripUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        database_.emplace(sqlite::Database(dir_.filePath(QStringLiteral("app.db")).toStdString()));
    }

    // Stores `document`, exports it again and encodes the export.
    std::string storeAndEncode(const SetupDocument& document) {
        database_->replaceSetup(document);
        exported_ = database_->exportSetup(now_);
        const std::optional<std::string> code = SetupCode::encode(exported_, now_);
        EXPECT_TRUE(code);
        return code.value_or(std::string());
    }

    // The texts read from a window that shows `code` as the page does.
    QStringList grabAndRead(const std::string& code, const PaletteColors& palette, int* modules) {
        QQuickWindow window;
        window.setColor(QColor::fromRgb(palette.canvasBase));
        window.resize(272, 272);
        QrCodeItem item(window.contentItem());
        item.setPosition(QPointF(20, 20));
        item.setSize(QSizeF(232, 232));
        item.setMargin(14);
        // Dark modules on a light square, as the page draws them.
        const QColor ink = QColor::fromRgb(palette.ink);
        const QColor base = QColor::fromRgb(palette.canvasBase);
        const bool inkIsLight = ink.lightness() > base.lightness();
        item.setBackground(inkIsLight ? ink : base);
        item.setForeground(inkIsLight ? base : ink);
        item.setText(QString::fromStdString(code));
        *modules = item.moduleCount();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QImage grab = window.grabWindow();
        const qreal dpr = window.effectiveDevicePixelRatio();
        EXPECT_EQ(grab.width(), qRound(272 * dpr));
        // The second run really draws at twice the scale.
        const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
        if (!scale.isEmpty()) {
            EXPECT_EQ(dpr, scale.toDouble());
        }
        return decodeImage(grab);
    }

    void expectRoundTrip(const std::string& code) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(dark ? "dark" : "light");
            int modules = 0;
            const QStringList texts =
                grabAndRead(code, dark ? kDarkPalette : kLightPalette, &modules);
            ASSERT_EQ(texts.size(), 1)
                << "modules " << modules << ", scale " << qGuiApp->devicePixelRatio();
            EXPECT_EQ(texts.front().toStdString(), code);
            const SetupDocument read = SetupCode::decode(texts.front().toStdString(), now_);
            EXPECT_EQ(read.encode(), exported_.encode());
        }
    }

    QTemporaryDir dir_;
    std::optional<AppDatabase> database_;
    Clock::time_point now_ = Clock::time_point(std::chrono::milliseconds(1'714'555'800'000));
    SetupDocument exported_;
};

TEST_F(SetupCodeRoundTripUiTest, ASmallSetup) {
    const std::string code = storeAndEncode(test::sampleDocument());
    expectRoundTrip(code);
}

TEST_F(SetupCodeRoundTripUiTest, ASetupNearTwoThousandCharacters) {
    // The most rules whose export still fits a code.
    const auto fits = [&](int count) {
        SetupDocument more = test::sampleDocument();
        addRules(more, count);
        database_->replaceSetup(more);
        return SetupCode::encode(database_->exportSetup(now_), now_).has_value();
    };
    int rules = 0;
    for (int step : {32, 8, 2, 1}) {
        while (fits(rules + step))
            rules += step;
    }
    SetupDocument document = test::sampleDocument();
    addRules(document, rules);
    const std::string code = storeAndEncode(document);
    EXPECT_GT(code.size(), 1900U);
    EXPECT_LE(code.size(), 2000U);
    EXPECT_EQ(QrCodeItem::encode(QString::fromStdString(code))->size, 149);  // version 33
    expectRoundTrip(code);
}

}  // namespace
}  // namespace wendlemark

/*
 * Tests the way from a picture to a judged setup code. symbolImage draws QR codes with
 * libqrencode; decodeImage must return their texts, and judgeCapture turns a list of texts into a
 * document, a status or nothing, which SetupScan passes on to QML as a map. The scanner tests feed
 * frames by hand, through submit or a video sink, and run the event loop until the scanner has
 * counted them. Frames that arrive during a read are dropped, so these tests wait for one frame
 * before they send the next, except where dropping is the point.
 */
#include "ui/bridge/setup/setup_scan.h"

#include <gtest/gtest.h>
#include <qrencode.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "data/setup_code.h"
#include "tests/setup_test_support.h"
#include "ui/bridge/setup/code_scanner.h"
#include "ui/bridge/setup/decode_image.h"

namespace wendlemark {
namespace {

// `text` as a QR symbol, `scale` pixels a module, on a quiet zone of four
// modules, in the middle of a picture of `size`.
QImage symbolImage(const std::string& text, int scale, QRgb module, QRgb ground,
                   QSize size = {640, 480}, QImage::Format format = QImage::Format_RGB32) {
    // Version 0 lets the library take the smallest symbol that holds the text. The library
    // allocates the result, so it must be released with QRcode_free.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_L), &QRcode_free);
    EXPECT_NE(code, nullptr);
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x80, 0x80, 0x80));
    const int n = code->width;
    // Four quiet modules on either side make the 8. "first" needs 21 modules, so at scale 4 the
    // side is 29 * 4 = 116 pixels, and in 640 x 480 it starts at (262, 182).
    const int side = (n + 8) * scale;
    const QPoint origin((size.width() - side) / 2, (size.height() - side) / 2);
    QPainter painter(&image);
    painter.fillRect(QRect(origin, QSize(side, side)), QColor::fromRgb(ground));
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // The library stores one byte a module, row by row. Only the lowest bit is the colour;
            // the others tell what part of the symbol the module belongs to.
            if (code->data[y * n + x] & 1) {
                painter.fillRect(origin.x() + (x + 4) * scale, origin.y() + (y + 4) * scale, scale,
                                 scale, QColor::fromRgb(module));
            }
        }
    }
    painter.end();
    // Drawing is done in RGB32 whatever format is asked for, so the cases differ only in this last
    // conversion.
    return image.convertToFormat(format);
}

TEST(DecodeImageTest, ReadsCodesDarkOnLightAndLightOnDarkInAnyFormat) {
    const std::string setup = "WENDLEMARK1:1700000300000:" + std::string(400, 'x');
    struct Case {
        const char* name;
        QRgb module;
        QRgb ground;
        QImage::Format format;
    };
    const Case cases[] = {
        {"black on white, colour", 0xFF000000, 0xFFFFFFFF, QImage::Format_RGB32},
        {"black on white, grey", 0xFF000000, 0xFFFFFFFF, QImage::Format_Grayscale8},
        {"light on dark (an inverted display)", 0xFFF5F5F7, 0xFF1C1C1E, QImage::Format_RGB32},
        {"light on dark, grey", 0xFFF5F5F7, 0xFF1C1C1E, QImage::Format_Grayscale8},
        {"light on dark, with alpha", 0xFFF5F5F7, 0xFF1C1C1E, QImage::Format_ARGB32_Premultiplied},
    };
    for (const Case& c : cases) {
        const QImage image = symbolImage(setup, 3, c.module, c.ground, {640, 480}, c.format);
        // The whole list is compared, so a code found twice, say once in each polarity, would fail
        // as well.
        EXPECT_EQ(decodeImage(image), QStringList{QString::fromStdString(setup)}) << c.name;
    }
}

// The reader tries the likelier polarity first; a picture that misleads the
// guess still reads, the other way round.
TEST(DecodeImageTest, APictureThatLooksLightOnDarkStillReadsItsDarkCode) {
    QImage image = symbolImage("dark on light after all", 4, 0xFF000000, 0xFFFFFFFF, {1280, 720});
    // Bars of 1:1:3:1:1 with light centres, over the whole height of the
    // left third: finder patterns of a light-on-dark code on every row.
    QPainter painter(&image);
    // The code itself is not covered: its 25 modules and quiet zone take 132 pixels, centred from
    // x = 574.
    painter.fillRect(QRect(0, 0, 400, 720), Qt::black);
    // The first group has white at 8 to 11, 16 to 27 and 32 to 35, with black gaps of 4. Groups
    // repeat every 32 pixels, and the last one starts at 360, so it ends within the black area.
    for (int x = 8; x + 24 <= 400; x += 32) {
        painter.fillRect(QRect(x, 0, 4, 720), Qt::white);
        painter.fillRect(QRect(x + 8, 0, 12, 720), Qt::white);
        painter.fillRect(QRect(x + 24, 0, 4, 720), Qt::white);
    }
    painter.end();
    EXPECT_EQ(decodeImage(image), QStringList{QStringLiteral("dark on light after all")});
}

TEST(DecodeImageTest, AWebAddressIsReadAsItIs) {
    // decodeImage does not care what a text means. Refusing one that is no setup code is left to
    // judgeCapture.
    const QImage image = symbolImage("https://example.org/a?b=c", 4, 0xFF000000, 0xFFFFFFFF);
    EXPECT_EQ(decodeImage(image), QStringList{QStringLiteral("https://example.org/a?b=c")});
}

TEST(DecodeImageTest, APictureWithoutACodeGivesNothing) {
    QImage plain(1280, 720, QImage::Format_RGB32);
    plain.fill(Qt::white);
    EXPECT_TRUE(decodeImage(plain).isEmpty());
    // A null image is allowed and gives an empty list, like a picture without a code.
    EXPECT_TRUE(decodeImage(QImage()).isEmpty());
    // Half a symbol: the finder patterns of one side are not enough.
    QImage half = symbolImage("half a code", 4, 0xFF000000, 0xFFFFFFFF);
    // The temporary painter is gone at the end of this statement, so the drawing is finished
    // before the image is read. The symbol is centred, so the white half hides two of its three
    // finder patterns.
    QPainter(&half).fillRect(QRect(0, 0, half.width() / 2, half.height()), Qt::white);
    EXPECT_TRUE(decodeImage(half).isEmpty());
}

using Clock = std::chrono::system_clock;
// A fixed time, so that codes and their expiry come out the same on each run. A code made now
// expires 300 s later, at 1'714'556'100'000, the number written out in the damaged case below.
const Clock::time_point kNow = Clock::time_point(std::chrono::milliseconds(1'714'555'800'000));

TEST(JudgeCaptureTest, GivesTheSetupOrTheStatusOfTheFirstTextThatIsThere) {
    const std::string code = *SetupCode::encode(test::sampleDocument(), kNow);
    // A code is a prefix, the expiry in milliseconds and the payload, parted by colons. The
    // payload alone lets the cases below put another expiry in front of it or cut it short.
    const std::string payload = code.substr(code.rfind(':') + 1);
    const QString valid = QString::fromStdString(code);
    using Kind = CaptureVerdict::Kind;
    struct Case {
        const char* name;
        QStringList texts;
        // The clock is part of the case, so expiry is tested without waiting. At exactly 300 s the
        // code already counts as expired.
        Clock::time_point now;
        Kind kind;
        const char* status;
    };
    // An expiry out of range makes the code unreadable, not expired or valid for ages. Null and
    // empty texts are skipped, but a foreign text is not: "hello" settles the verdict although a
    // valid code follows it.
    const Case cases[] = {
        {"a setup code", {valid}, kNow, Kind::document, ""},
        {"a web address", {"https://example.org/setup"}, kNow, Kind::status, "notSetupCode"},
        {"expired", {valid}, kNow + std::chrono::seconds(300), Kind::status, "setupCodeExpired"},
        {"damaged payload",
         {QString::fromStdString("WENDLEMARK1:1714556100000:" + payload.substr(0, 40) + "AAAA")},
         kNow,
         Kind::status,
         "codeUnreadable"},
        {"expiry out of range",
         {QString::fromStdString("WENDLEMARK1:8640000000000001:" + payload)},
         kNow,
         Kind::status,
         "codeUnreadable"},
        // Only the first text that is there counts.
        {"first text empty",
         {QString(), QString(""), valid, "https://example.org"},
         kNow,
         Kind::document,
         ""},
        {"a foreign code before a setup code",
         {"hello", valid},
         kNow,
         Kind::status,
         "notSetupCode"},
        {"no text at all", {QString(), QString("")}, kNow, Kind::ignore, ""},
        {"no code", {}, kNow, Kind::ignore, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaptureVerdict verdict = judgeCapture(c.texts, c.now);
        EXPECT_EQ(verdict.kind, c.kind);
        // The status key is empty unless the verdict is a status.
        EXPECT_EQ(verdict.statusKey.toStdString(), c.status);
        EXPECT_EQ(verdict.document.has_value(), c.kind == Kind::document);
        if (verdict.document) {
            // Documents are compared in their encoded form, which covers their whole content at
            // once.
            EXPECT_EQ(verdict.document->encode(), test::sampleDocument().encode());
        }
    }
}

TEST(JudgeCaptureTest, QmlGetsKindsAndADocumentMap) {
    const SetupScan scan;
    const QString code = QString::fromStdString(*SetupCode::encode(test::sampleDocument(), kNow));
    // The same instant as kNow, as a double, the number type of JavaScript. Milliseconds of this
    // size are far below 2^53, so they stay exact.
    const double nowMs = 1'714'555'800'000.0;
    EXPECT_EQ(scan.judge({}, nowMs).value("kind"), "ignore");
    const QVariantMap status = scan.judge({"https://example.org"}, nowMs);
    EXPECT_EQ(status.value("kind"), "status");
    EXPECT_EQ(status.value("status"), "notSetupCode");
    const QVariantMap found = scan.judge({code}, nowMs + 1000);
    EXPECT_EQ(found.value("kind"), "document");
    EXPECT_FALSE(found.value("document").toMap().isEmpty());
    // The limit is the same as in judgeCapture: 300'000 ms after encoding, the code has expired.
    EXPECT_EQ(scan.judge({code}, nowMs + 300'000).value("status"), "setupCodeExpired");
}

// The reading path of every scanner, fed by hand.
class FedScanner : public CodeScanner {
public:
    using CodeScanner::CodeScanner;
    using CodeScanner::submit;
    // Nothing to start or stop: frames come in through submit, which the using declaration above
    // makes public for the tests.
    void start() override {}
    void stop() override {}
};

// Runs the event loop while it waits, because a blocked thread could not receive what the scanner
// sends to it. `frames` is the total since the scanner was made, not the number still to come.
// After ten seconds without success the result is false, so a stuck scanner fails the test instead
// of hanging it.
bool waitForFrames(const CodeScanner& scanner, int frames) {
    QDeadlineTimer deadline(10'000);
    while (scanner.framesRead() < frames && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return scanner.framesRead() >= frames;
}

TEST(CodeScannerTest, ReportsTheSameTextsOnceWhileInViewAndDropsFramesWhileReading) {
    FedScanner scanner;
    QList<QStringList> captures;
    QObject::connect(&scanner, &CodeScanner::captured,
                     [&](const QStringList& texts) { captures.append(texts); });
    const QImage first = symbolImage("first", 4, 0xFF000000, 0xFFFFFFFF);
    const QImage second = symbolImage("second", 4, 0xFFF5F5F7, 0xFF1C1C1E);
    QImage empty(640, 480, QImage::Format_RGB32);
    empty.fill(Qt::white);
    // Frames come faster than they are read: while the first is read, the
    // others are dropped, not queued.
    std::atomic<bool> release = false;
    // submit takes a function that makes the picture, not the picture itself. This one spins until
    // `release` is set, which happens further down on this thread, so it has to run on another
    // one. That is also why the flag is atomic.
    scanner.submit([&] {
        while (!release)
            std::this_thread::yield();
        return first;
    });
    scanner.submit([&] { return second; });
    scanner.submit([&] { return second; });
    release = true;
    ASSERT_TRUE(waitForFrames(scanner, 1));
    // Dropped frames do not count as read: the next frame below brings the total to 2, not 4.
    EXPECT_EQ(scanner.framesDropped(), 2);
    // The same code frame after frame: reported once.
    for (int i = 2; i <= 3; ++i) {
        scanner.submit([&] { return first; });
        // Without this wait the next submit could meet a read still under way and be dropped, and
        // the counts below would no longer hold.
        ASSERT_TRUE(waitForFrames(scanner, i));
    }
    // Another code, then the first again: both reported.
    scanner.submit([&] { return second; });
    ASSERT_TRUE(waitForFrames(scanner, 4));
    scanner.submit([&] { return first; });
    ASSERT_TRUE(waitForFrames(scanner, 5));
    // Out of view for a frame (a blurred one): not again.
    scanner.submit([&] { return empty; });
    ASSERT_TRUE(waitForFrames(scanner, 6));
    scanner.submit([&] { return first; });
    ASSERT_TRUE(waitForFrames(scanner, 7));
    // Out of view for three frames: gone, and reported when back.
    for (int i = 8; i <= 10; ++i) {
        scanner.submit([&] { return empty; });
        ASSERT_TRUE(waitForFrames(scanner, i));
    }
    scanner.submit([&] { return first; });
    ASSERT_TRUE(waitForFrames(scanner, 11));
    // Frames 1, 4, 5 and 11 are reported. Frames 2 and 3 repeat the code in view, 7 follows a
    // single empty frame, and 6 and 8 to 10 show nothing.
    const QList<QStringList> expected = {{"first"}, {"second"}, {"first"}, {"first"}};
    EXPECT_EQ(captures, expected);
}

// Holds only on a machine without a camera, as the error text at the end shows.
TEST(CodeScannerTest, TheCameraHereIsUnavailableAsAnOtherError) {
    const SetupScan scan;
    QObject owner;
    // The scanner becomes a child of `owner` and is deleted with it, so the test does not delete
    // it.
    CodeScanner* camera = scan.createCameraScanner(&owner);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->parent(), &owner);
    camera->start();
    QDeadlineTimer deadline(10'000);
    // The failure may come some time after start returns, so events are processed until the status
    // changes or ten seconds have passed.
    while (camera->status() != CodeScanner::Status::Failed && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(camera->status(), CodeScanner::Status::Failed);
    EXPECT_EQ(camera->error(), CodeScanner::Error::Other);
    EXPECT_EQ(camera->errorString(), "No camera detected");
}

// A camera frame of `picture`: NV12 (its luma plane the picture's grey,
// neutral chroma) or XRGB.
QVideoFrame cameraFrame(const QImage& picture, QVideoFrameFormat::PixelFormat format) {
    QVideoFrame frame(QVideoFrameFormat(picture.size(), format));
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    if (format == QVideoFrameFormat::Format_NV12) {
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        // Copied row by row, because a row of the frame may be longer in memory than the picture
        // is wide.
        for (int y = 0; y < grey.height(); ++y)
            std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), grey.constScanLine(y),
                        static_cast<std::size_t>(grey.width()));
        // The second plane holds both chroma values, and 128 means no colour. mappedBytes covers
        // the padding of its rows too.
        std::memset(frame.bits(1), 128, static_cast<std::size_t>(frame.mappedBytes(1)));
    } else {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), rgb.constScanLine(y),
                        static_cast<std::size_t>(rgb.width()) * 4);
    }
    // A frame mapped for writing cannot be mapped again for reading, so it has to be released
    // before a scanner gets it.
    frame.unmap();
    return frame;
}

TEST(CodeScannerTest, TheCameraScannerReadsTheFramesOfItsSink) {
    const SetupScan scan;
    QObject owner;
    CodeScanner* camera = scan.createCameraScanner(&owner);
    QVideoSink sink;
    // start is not called: with its sink set, the scanner takes the frames the test puts there,
    // and no camera is needed. The sink must be set before the first frame is sent.
    camera->setVideoSink(&sink);
    QList<QStringList> captures;
    QObject::connect(camera, &CodeScanner::captured,
                     [&](const QStringList& texts) { captures.append(texts); });
    sink.setVideoFrame(
        cameraFrame(symbolImage("luma plane", 4, 0xFF000000, 0xFFFFFFFF, {1280, 720}),
                    QVideoFrameFormat::Format_NV12));
    // The first frame must be read before the second is sent, or the second could be dropped.
    ASSERT_TRUE(waitForFrames(*camera, 1));
    sink.setVideoFrame(
        cameraFrame(symbolImage("light on dark", 4, 0xFFF5F5F7, 0xFF1C1C1E, {1280, 720}),
                    QVideoFrameFormat::Format_XRGB8888));
    ASSERT_TRUE(waitForFrames(*camera, 2));
    const QList<QStringList> expected = {{"luma plane"}, {"light on dark"}};
    EXPECT_EQ(captures, expected);
}

}  // namespace
}  // namespace wendlemark

// wendlemark_shots OUT [--lang CODE] [--only SCREEN] [--minimum]: renders
// every state of every screen family (the families' Shots.qml) in the light
// and the dark theme, at 1080 × 700 and, where a family has a compact
// layout, at 390 × 844, into OUT/<screen>-<state>-<theme>-<layout>.png
// (OUT/<lang>/ with --lang); with --minimum also at the smallest window the
// application allows, 860 × 560. Motion is off; each shot waits for its
// page to settle.
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "ui/harness/shot_stage.h"
#include "ui/harness/ui_fixture.h"
#include "ui/kit/kit_setup.h"

namespace {

// Spent once after a stage is shown and again after a pointer move, so a shot with a hover point
// takes at least 1400 ms.
constexpr int kSettleMs = 700;

// Runs a nested event loop instead of sleeping, so timers, loading and rendering go on during the
// wait. The loop is the timer's context object, so the shot cannot fire into a loop that is
// already gone.
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Takes one shot on a stage of its own, which lives until the return, so the window has to be
// grabbed in here. Each failure is told on stderr and gives false; only a saved file has its path
// printed on stdout.
bool shoot(wendlemark::UiFixture& fixture, const QString& lang, QObject& family,
           const QString& state, bool dark, const wendlemark::ShotLayout& layout,
           const QString& file) {
    QString error;
    const auto stage = wendlemark::ShotStage::show(
        fixture, family, {lang, state, dark, QSize(layout.width, layout.height)}, &error);
    if (!stage) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(error));
        return false;
    }
    wait(kSettleMs);
    // A state shot under the pointer: the family names the point for the
    // window's size (hoverPoint(width, height), none for no pointer).
    if (family.metaObject()->indexOfMethod("hoverPoint(QVariant,QVariant)") >= 0) {
        QVariant point;
        QMetaObject::invokeMethod(&family, "hoverPoint", Q_RETURN_ARG(QVariant, point),
                                  Q_ARG(QVariant, layout.width), Q_ARG(QVariant, layout.height));
        // An undefined or null answer means no pointer, which also saves the second wait.
        if (point.canConvert<QPointF>() && !point.isNull()) {
            const QPointF at = point.toPointF();
            // No button is held, so this is a plain hover. Local and scene position are the same
            // point because the window itself receives the event.
            QMouseEvent move(QEvent::MouseMove, at, at, stage->window().mapToGlobal(at),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&stage->window(), &move);
            wait(kSettleMs);
        }
    }
    const QImage image = stage->window().grabWindow();
    if (image.isNull() || !image.save(file)) {
        std::fprintf(stderr, "%s: could not be written\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Drops the program's name.
    QStringList args = app.arguments().mid(1);
    QString out = QStringLiteral("screenshots");
    QString lang;
    QString only;
    bool minimum = false;
    // A value is consumed together with its option: in `--lang de shots` the `de` is skipped by
    // ++i and `shots` becomes the output directory. Of several bare arguments the last one counts.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--minimum")
            minimum = true;
        else if (args[i] == u"--lang" && i + 1 < args.size())
            lang = args[++i];
        else if (args[i] == u"--only" && i + 1 < args.size())
            only = args[++i];
        else
            out = args[i];
    }
    if (!lang.isEmpty())
        out = QDir(out).filePath(lang);
    // mkpath also makes missing parents and succeeds on an existing directory, so a second run
    // writes over the first one's files.
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "%s cannot be created\n", qPrintable(out));
        return 1;
    }

    // Declared before the engine, so it is destroyed after it: QML objects never outlive the
    // fixture they were set up with.
    wendlemark::UiFixture fixture;
    QQmlEngine engine;
    fixture.install(engine);

    int failures = 0;
    for (const QUrl& url : wendlemark::shotFamilies()) {
        QQmlComponent component(&engine, url);
        std::unique_ptr<QObject> family(component.create());
        // A family that does not load counts as one failure and the others are still shot.
        if (!family) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            ++failures;
            continue;
        }
        const QString screen = family->property("screen").toString();
        // The screen's name is known only once the family exists, so --only still creates every
        // family and a broken one fails the run even when it was not asked for.
        if (!only.isEmpty() && screen != only)
            continue;
        for (const QString& state : family->property("states").toStringList()) {
            const bool compact = wendlemark::hasCompactShot(*family, state);
            for (const bool dark : {false, true}) {
                for (const wendlemark::ShotLayout& layout :
                     {wendlemark::kDesktopShot, wendlemark::kMinimumShot,
                      wendlemark::kCompactShot}) {
                    // Layouts are told apart by width alone (1080, 860 and 390), so these widths
                    // have to stay distinct.
                    if (layout.width == wendlemark::kCompactShot.width && !compact)
                        continue;
                    if (layout.width == wendlemark::kMinimumShot.width && !minimum)
                        continue;
                    // One arg() call fills all four places at once, so a percent sign in a screen
                    // or state name is not taken for a placeholder.
                    const QString file = QDir(out).filePath(
                        QStringLiteral("%1-%2-%3-%4.png")
                            .arg(screen, state,
                                 dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                 QString::fromLatin1(layout.name)));
                    if (!shoot(fixture, lang, *family, state, dark, layout, file))
                        ++failures;
                }
            }
        }
    }
    return failures == 0 ? 0 : 1;
}

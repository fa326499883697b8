// wendlemark_shots OUT [--lang CODE] [--only SCREEN]: renders every state of
// every screen family (the families' Shots.qml) in the light and the dark
// theme, at 1080 × 700 and, where a family has a compact layout, at
// 390 × 844, into OUT/<screen>-<state>-<theme>-<layout>.png (OUT/<lang>/
// with --lang). Motion is off; each shot waits for its page to settle.
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "ui/harness/ui_fixture.h"
#include "ui/kit/kit_setup.h"

namespace {

constexpr int kSettleMs = 700;

struct Layout {
    const char* name;
    int width;
    int height;
};
constexpr Layout kDesktop{"desktop", 1080, 700};
constexpr Layout kCompact{"compact", 390, 844};

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool shoot(wendlemark::UiFixture& fixture, const QString& lang, QObject& family,
           const QString& state, bool dark, const Layout& layout, const QString& file) {
    fixture.reset();
    if (!lang.isEmpty())
        fixture.setLanguage(lang);
    fixture.setMotion(false);
    fixture.setSystemDark(dark);
    QMetaObject::invokeMethod(&family, "prepare", Q_ARG(QVariant, state));
    auto* page = family.property("page").value<QQmlComponent*>();
    if (page == nullptr) {
        std::fprintf(stderr, "%s: no page component\n", qPrintable(file));
        return false;
    }
    QQuickWindow window;
    window.resize(layout.width, layout.height);
    QObject* object = page->beginCreate(qmlContext(&family));
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(page->errorString()));
        delete object;
        return false;
    }
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(layout.width, layout.height));
    page->completeCreate();
    window.show();
    wait(kSettleMs);
    // A state shot under the pointer: the family names the point for the
    // window's size (hoverPoint(width, height), none for no pointer).
    if (family.metaObject()->indexOfMethod("hoverPoint(QVariant,QVariant)") >= 0) {
        QVariant point;
        QMetaObject::invokeMethod(&family, "hoverPoint", Q_RETURN_ARG(QVariant, point),
                                  Q_ARG(QVariant, layout.width), Q_ARG(QVariant, layout.height));
        if (point.canConvert<QPointF>() && !point.isNull()) {
            const QPointF at = point.toPointF();
            QMouseEvent move(QEvent::MouseMove, at, at, window.mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &move);
            wait(kSettleMs);
        }
    }
    const QImage image = window.grabWindow();
    delete item;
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
    QStringList args = app.arguments().mid(1);
    QString out = QStringLiteral("screenshots");
    QString lang;
    QString only;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--lang" && i + 1 < args.size())
            lang = args[++i];
        else if (args[i] == u"--only" && i + 1 < args.size())
            only = args[++i];
        else
            out = args[i];
    }
    if (!lang.isEmpty())
        out = QDir(out).filePath(lang);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "%s cannot be created\n", qPrintable(out));
        return 1;
    }

    wendlemark::UiFixture fixture;
    QQmlEngine engine;
    fixture.install(engine);

    int failures = 0;
    const QDir families(QStringLiteral(":/Wendlemark/Shots"));
    for (const QString& name : families.entryList(QDir::Dirs)) {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Wendlemark/Shots/") + name +
                                              QStringLiteral("/Shots.qml")));
        std::unique_ptr<QObject> family(component.create());
        if (!family) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            ++failures;
            continue;
        }
        const QString screen = family->property("screen").toString();
        if (!only.isEmpty() && screen != only)
            continue;
        const bool compact = family->property("compact").toBool();
        for (const QString& state : family->property("states").toStringList()) {
            for (const bool dark : {false, true}) {
                for (const Layout& layout : {kDesktop, kCompact}) {
                    if (layout.width == kCompact.width && !compact)
                        continue;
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

// The baseline of the first-frame benchmark: the least a Qt Quick program
// does before its first frame (one window, one rectangle, one text), logging
// a line when that frame is on screen, as the program logs its own.
#include <QGuiApplication>
#include <QQuickView>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1080, 700);
    view.setSource(QUrl(QStringLiteral("qrc:/bare_quick_window.qml")));
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &app,
        [] {
            std::fprintf(stderr, "first frame\n");
            std::fflush(stderr);
        },
        Qt::QueuedConnection);
    view.show();
    return QGuiApplication::exec();
}

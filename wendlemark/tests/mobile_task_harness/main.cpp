// Plays a mobile platform's task scheduler for tests: runs the application's
// background task handler once, in a fresh process with an event loop, the
// way the scheduler calls it, and turns its answer into the exit status.
//
//   mobile_task_harness TASK_NAME
//
// The pass uses the installed application's environment: the
// application-support folder under $XDG_DATA_HOME (or ~/.local/share) and the
// system keychain. Exit status: 0 when the handler answered true, 1 when it
// answered false, 2 for a wrong call. Not part of the application.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "services/sync/mobile_background_task.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("wendlemark"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: mobile_task_harness TASK_NAME\n");
        return 2;
    }
    int status = 1;
    // From inside the event loop, like a scheduler's callback.
    QTimer::singleShot(0, &app, [&] {
        const bool ok = wendlemark::mobileTaskHandler(arguments[1].toStdString(), {});
        status = ok ? 0 : 1;
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    std::printf("%s\n", status == 0 ? "true" : "false");
    return status;
}

// The `wendlemark` program: owns the process, keeps a second launch out
// (raising the running window instead), creates the main window with its
// native services, and runs the application code's entry. Closing or hiding
// the window never ends the program by itself: the application decides
// (close to tray, quit).
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/app_main.h"
#include "app/startup_log.h"
#include "file_dialogs_linux.h"
#include "main_window.h"
#include "single_instance.h"
#include "ui/kit/kit_setup.h"

namespace {

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
    using wendlemark::SingleInstance;
    if (!hasDisplay()) {
        std::fprintf(stderr,
                     "Wendlemark needs a display and none is set (DISPLAY, WAYLAND_DISPLAY); "
                     "to start it without one, use Xvfb: xvfb-run -a -s \"-screen 0 1920x1080x24\" "
                     "%s\n",
                     argv[0]);
        return 1;
    }
    // Beside the application object's and the window's creation.
    wendlemark::prepareFontMatcher();
    // The name gives the application-support folder ($XDG_DATA_HOME/wendlemark).
    QApplication::setApplicationName(QStringLiteral("wendlemark"));
    // The desktop matches the windows to the installed desktop entry by it.
    QApplication::setDesktopFileName(QStringLiteral(WENDLEMARK_APP_ID));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication app(argc, argv);

    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // For the lock; start-up makes (and checks) the folder again itself.
    if (!support.isEmpty())
        QDir().mkpath(support);

    std::optional<wendlemark::MainWindow> window;
    SingleInstance instance(support);
    switch (instance.claim([&window] {
        if (window)
            window->raise();
    })) {
        case SingleInstance::Claim::raisedOther:
            qCInfo(wendlemark::lcStartup) << "Wendlemark is already running; its window was raised";
            return 0;
        case SingleInstance::Claim::otherUnreachable:
            qCCritical(wendlemark::lcStartup)
                << "Wendlemark is already running but does not answer; not starting a second one";
            return 1;
        case SingleInstance::Claim::first:
        case SingleInstance::Claim::unguarded:
            break;
    }

    std::unique_ptr<wendlemark::AppMain> entry;
    window.emplace(support, [&entry] {
        if (entry)
            entry->quit();
        else
            QCoreApplication::quit();
    });
    window->view().show();
    wendlemark::AppMain::Options options;
    options.state.fileDialogs = std::make_shared<wendlemark::FileDialogsLinux>(&window->view());
    entry = std::make_unique<wendlemark::AppMain>(window->services(), std::move(options));
    entry->start();
    const int status = QApplication::exec();
    // The application holds adapters over the window's services.
    entry.reset();
    window.reset();
    return status;
}

/*
 * Gives a test its view of process-wide things: opened addresses go into a list, a loopback socket
 * takes connections, and clipboard, environment and worker count are read when asked. The URL
 * opener is set on SettingsActions as a whole, not on this object, so the destructor and reset()
 * both put it back. The socket outlives a reset and closes with this object.
 */
#include "ui/harness/fixture_shell.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <utility>

#include "state/app_state.h"
#include "ui/bridge/settings/settings_actions.h"
#include "ui/harness/fixture_world.h"

namespace wendlemark {

FixtureShell::FixtureShell(FixtureWorld& world, std::function<void()> openedChanged)
    : world_(world), openedChanged_(std::move(openedChanged)) {}

FixtureShell::~FixtureShell() {
    SettingsActions::setUrlOpener(nullptr);
}

void FixtureShell::captureUrl(const QUrl& url) {
    openedUrls_ << url.toString();
    openedChanged_();
}

void FixtureShell::setUrlOpenFails(bool fails) {
    if (fails)
        SettingsActions::setUrlOpener([](const QUrl&) { return false; });
    else
        SettingsActions::setUrlOpener(nullptr);
}

QString FixtureShell::clipboardText() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

QString FixtureShell::environment(const QString& name) const {
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

int FixtureShell::silentPort() {
    if (silentSocket_)
        return silentPort_;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // From here the pointer's deleter closes the descriptor, on the failure path below as well as
    // at the end.
    silentSocket_ = std::shared_ptr<const int>(new int(fd), [](const int* owned) {
        ::close(*owned);
        delete owned;
    });
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays 0 from the initialiser, so the kernel picks a free one and getsockname reads
    // it back.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        silentSocket_.reset();
        return 0;
    }
    silentPort_ = ntohs(addr.sin_port);
    return silentPort_;
}

int FixtureShell::runningWorkers() const {
    return static_cast<int>(world_.state().workers().runningCount());
}

void FixtureShell::reset() {
    openedUrls_.clear();
    openedChanged_();
    setUrlOpenFails(false);
}

}  // namespace wendlemark

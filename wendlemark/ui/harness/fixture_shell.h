// What the screens meet of the process around them: the browser (the
// addresses opened are captured, never opened, or opening fails), the
// clipboard, the environment, a loopback port nobody answers, and the
// state's worker threads.
//
// Main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

namespace wendlemark {

class FixtureWorld;

class FixtureShell {
public:
    // `openedChanged`: told when openedUrls changed.
    FixtureShell(FixtureWorld& world, std::function<void()> openedChanged);
    // Opening addresses goes back to the platform's way.
    ~FixtureShell();
    FixtureShell(const FixtureShell&) = delete;
    FixtureShell& operator=(const FixtureShell&) = delete;

    // The addresses opened in the browser since the last reset, oldest
    // first.
    QStringList openedUrls() const { return openedUrls_; }
    // The capture of an address opened (QDesktopServices' URL handler).
    void captureUrl(const QUrl& url);
    // While on, opening an address in the browser fails (nothing is
    // captured).
    void setUrlOpenFails(bool fails);
    // The clipboard's text.
    QString clipboardText() const;
    // The value of an environment variable, "" when unset (the test servers'
    // addresses).
    QString environment(const QString& name) const;
    // A loopback port whose connections the kernel takes and nobody answers
    // (it listens and never accepts): a test against it waits until stopped.
    // The same port until the fixture goes.
    int silentPort();
    // The state's worker threads still running (a stopped test's is joined).
    int runningWorkers() const;

    // Nothing opened; opening works.
    void reset();

private:
    FixtureWorld& world_;
    std::function<void()> openedChanged_;
    QStringList openedUrls_;
    std::shared_ptr<const int> silentSocket_;
    int silentPort_ = 0;
};

}  // namespace wendlemark

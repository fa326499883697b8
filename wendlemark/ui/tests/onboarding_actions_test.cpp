// OnboardingActions over steps the tests play (real setup files and a real
// settings database where the failure is theirs), with callbacks from a
// JavaScript engine as QML hands them in.
#include "ui/bridge/onboarding_actions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJSEngine>
#include <QPromise>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "data/app_database.h"
#include "data/failed_future.h"
#include "l10n/app_localizations_de.h"
#include "services/setup/setup_service.h"
#include "state/l10n_cell.h"
#include "state/settings_notifier.h"
#include "testkit/testkit.h"
#include "util/errors.h"
#include "util/sqlite.h"

namespace wendlemark {
namespace {

// Runs the event loop in passes of at most 5 ms until done() holds or 5 seconds have gone. The
// condition is tested before the first pass, so one that is already true processes no events. A
// timeout is not reported here: the caller has to check the state afterwards.
void settleUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The callback pushes each answer into a global JavaScript array named `answers`, and the helpers
// below read that array back. Member order matters: actions_ is declared last and so destroyed
// first, while the catalogue it points to and the engine behind callback_ are still alive.
class OnboardingActionsTest : public ::testing::Test {
protected:
    // The function looks up `answers` by name on each call, so a test can put a new array in its
    // place and the same callback_ then fills the new one.
    OnboardingActionsTest() : catalogue_(AppLocale::en) {
        engine_.globalObject().setProperty(QStringLiteral("answers"), engine_.newArray());
        callback_ = engine_.evaluate(QStringLiteral("(function (r) { answers.push(r) })"));
    }

    // The actions over `steps`, known to the engine as QML would know them.
    OnboardingActions& make(OnboardingActions::Steps steps) {
        // A second make() in one test destroys the previous object here, so a reference returned
        // earlier must not be used after it.
        actions_ = std::make_unique<OnboardingActions>(std::move(steps), &catalogue_);
        // newQObject() hands an object without a parent to the garbage collector unless its
        // ownership was set explicitly. Without this line both the engine and actions_ would
        // delete it.
        QQmlEngine::setObjectOwnership(actions_.get(), QQmlEngine::CppOwnership);
        engine_.newQObject(actions_.get());
        return *actions_;
    }

    // Counts the callback's calls since the array was last replaced.
    int answerCount() {
        return engine_.globalObject()
            .property(QStringLiteral("answers"))
            .property(QStringLiteral("length"))
            .toInt();
    }
    // The last answer as {ok, cancelled, message}.
    QVariantMap lastAnswer() {
        // Needs at least one answer: with none, the index -1 becomes 4294967295 and the lookup
        // finds nothing. awaitAnswer() tests the count first for this reason.
        const QJSValue answers = engine_.globalObject().property(QStringLiteral("answers"));
        return answers.property(static_cast<quint32>(answerCount() - 1)).toVariant().toMap();
    }
    // Waits for the first answer and expects it to be the only one. The expectation is not fatal,
    // so after a timeout the caller gets an empty map. It does not suit a second answer in the
    // same array, because its condition is then true at once and the count is no longer 1.
    QVariantMap awaitAnswer() {
        settleUntil([this] { return answerCount() > 0; });
        EXPECT_EQ(answerCount(), 1);
        return answerCount() > 0 ? lastAnswer() : QVariantMap();
    }

    // Steps in which only the import matters; applying succeeds at once and finishing onboarding
    // does nothing.
    static OnboardingActions::Steps importing(std::function<QFuture<bool>()> import) {
        return {std::move(import), [](SetupDocument) { return QtFuture::makeReadyFuture(); },
                [] {}};
    }

    QTemporaryDir dir_;
    L10nCell catalogue_;
    QJSEngine engine_;
    QJSValue callback_;
    // A plain QObject rather than a QQuickItem. It is in no window, yet the imports and the scan
    // started for it still get their answers.
    QObject screen_;
    std::unique_ptr<OnboardingActions> actions_;
};

TEST_F(OnboardingActionsTest, AnUnreadableFileGivesThePermissionTextInEveryLanguage) {
    // Mode 0 does not stop root from reading a file, so the case proves something only without
    // privileges.
    if (!testkit::runBodyUnprivileged())
        return;
    const std::string path = dir_.filePath(QStringLiteral("locked.json")).toStdString();
    std::ofstream(path) << "{}";
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    OnboardingActions& actions = make(importing([path]() -> QFuture<bool> {
        try {
            // The exception is caught and carried in the future, so the failure reaches the
            // actions as the result of the step and not as a throw from it.
            SetupService::readSetupFile(path);  // throw FileSystemError
        } catch (...) {
            return failedFuture<bool>(std::current_exception());
        }
        // Reached only if the locked file could be read after all; the expectation on `ok` then
        // fails.
        return QtFuture::makeReadyFuture(true);
    }));

    actions.importSetup(&screen_, callback_);
    QVariantMap answer = awaitAnswer();
    EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool());
    EXPECT_FALSE(answer.value(QStringLiteral("cancelled")).toBool());
    EXPECT_EQ(answer.value(QStringLiteral("message")).toString(),
              QStringLiteral("That file could not be read. Check its permissions."));

    // The same actions object is used again, so the text has to follow the catalogue at each
    // import and not the locale at construction. The first answer stays in the array, so this wait
    // is for a count above 1.
    catalogue_.setLocale(AppLocale::de);
    actions.importSetup(&screen_, callback_);
    settleUntil([this] { return answerCount() > 1; });
    ASSERT_EQ(answerCount(), 2);
    EXPECT_EQ(
        lastAnswer().value(QStringLiteral("message")).toString(),
        QStringLiteral("Die Datei konnte nicht gelesen werden. Prüfen Sie die Zugriffsrechte."));
}

TEST_F(OnboardingActionsTest, OutcomesOfAnImport) {
    struct Case {
        const char* name;
        std::function<QFuture<bool>()> import;
        bool ok;
        bool cancelled;
        QString message;
    };
    // Each row gives a step and the answer it must produce. A future holding false means the
    // dialog was cancelled, which has no message, just as a CancelledError has none. A FormatError
    // adds its own text after the catalogue's sentence.
    const Case cases[] = {
        {"applied", [] { return QtFuture::makeReadyFuture(true); }, true, false, {}},
        {"dialog cancelled", [] { return QtFuture::makeReadyFuture(false); }, false, true, {}},
        {"an invalid file",
         [] {
             return failedFuture<bool>(
                 std::make_exception_ptr(FormatError("Setup file exceeds 2 MiB")));
         },
         false, false,
         QStringLiteral("That file is not a valid Wendlemark setup: Setup file exceeds 2 MiB")},
        // A step that cannot even start answers from the event loop as well.
        {"a refused start",
         []() -> QFuture<bool> {
             // Thrown by the step itself, before there is a future. The answer is the general
             // sentence, without the text of the StateError.
             throw StateError(std::string(setup_service_messages::kImportInProgress));
         },
         false, false, QStringLiteral("That file could not be read.")},
        // The flow stopped under it (the application quitting) is no failure.
        {"stopped",
         [] { return failedFuture<bool>(std::make_exception_ptr(CancelledError())); },
         false,
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh array for each case keeps the answers of earlier cases out of the count that
        // awaitAnswer() checks.
        engine_.globalObject().setProperty(QStringLiteral("answers"), engine_.newArray());
        make(importing(c.import)).importSetup(&screen_, callback_);
        // Never from inside the call.
        EXPECT_EQ(answerCount(), 0);
        // Only now does the event loop run and deliver the answer. An answer given inside
        // importSetup() would call back into QML code that has not yet returned from its own call.
        const QVariantMap answer = awaitAnswer();
        EXPECT_EQ(answer.value(QStringLiteral("ok")).toBool(), c.ok);
        EXPECT_EQ(answer.value(QStringLiteral("cancelled")).toBool(), c.cancelled);
        EXPECT_EQ(answer.value(QStringLiteral("message")).toString(), c.message);
    }
}

TEST_F(OnboardingActionsTest, TheMessageIsInTheLanguageOfTheStart) {
    // Shared because std::function needs a callable that can be copied, and a QPromise can only be
    // moved.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    OnboardingActions& actions = make(importing([promise] { return promise->future(); }));
    actions.importSetup(&screen_, callback_);
    // The locale changes while the import is still pending, and the promise fails only after that.
    // The expected text is English, so the texts are taken when importSetup() is called; taken at
    // completion, they would be German.
    catalogue_.setLocale(AppLocale::de);
    promise->setException(std::make_exception_ptr(FormatError("Setup file exceeds 2 MiB")));
    promise->finish();
    EXPECT_EQ(
        awaitAnswer().value(QStringLiteral("message")).toString(),
        QStringLiteral("That file is not a valid Wendlemark setup: Setup file exceeds 2 MiB"));
}

TEST_F(OnboardingActionsTest, OnlyAScreenStillShownHearsTheOutcome) {
    // The window is never shown, and isShown() still holds for a visible item in it.
    QQuickWindow window;
    window.resize(200, 200);
    // The items are children of the window's content item, which deletes them with the window.
    // Only `gone` is deleted by hand.
    auto* shown = new QQuickItem(window.contentItem());
    auto* hidden = new QQuickItem(window.contentItem());
    hidden->setVisible(false);
    auto* gone = new QQuickItem(window.contentItem());
    QQuickItem outside;  // in no window
    OnboardingActions& actions = make(importing([] { return QtFuture::makeReadyFuture(false); }));

    actions.importSetup(hidden, callback_);
    actions.importSetup(gone, callback_);
    actions.importSetup(&outside, callback_);
    // Deleted after its import has started but before any event is processed, so its answer comes
    // due when the item no longer exists.
    delete gone;
    actions.importSetup(shown, callback_);
    settleUntil([this] { return answerCount() > 0; });
    // The wait above ends at the first answer. These extra passes give a second, unwanted one the
    // time to arrive before the count is checked: four imports were started and one may answer.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(answerCount(), 1);
    EXPECT_TRUE(OnboardingActions::isShown(shown));
    EXPECT_FALSE(OnboardingActions::isShown(hidden));
    EXPECT_FALSE(OnboardingActions::isShown(&outside));
    EXPECT_FALSE(OnboardingActions::isShown(nullptr));
}

TEST_F(OnboardingActionsTest, AScannedDocumentIsCheckedBeforeItIsApplied) {
    int applied = 0;
    OnboardingActions& actions = make({[] { return QtFuture::makeReadyFuture(true); },
                                       [&applied](SetupDocument) {
                                           // Counts the calls of the apply step, so the test can
                                           // tell a document refused before the step from one
                                           // refused by it.
                                           ++applied;
                                           return QtFuture::makeReadyFuture();
                                       },
                                       [] {}});
    // The document has a foreign format, so it must fail the check and get the same opening
    // sentence as an invalid file.
    actions.applySetup(&screen_, {{QStringLiteral("format"), QStringLiteral("something else")}},
                       callback_);
    const QVariantMap answer = awaitAnswer();
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool());
    // Only the start is compared, because the rest is the parser's own wording.
    EXPECT_TRUE(answer.value(QStringLiteral("message"))
                    .toString()
                    .startsWith(QStringLiteral("That file is not a valid Wendlemark setup: ")))
        << answer.value(QStringLiteral("message")).toString().toStdString();
}

// Get started over a real settings database whose writes a trigger refuses.
TEST_F(OnboardingActionsTest, ARefusedSettingsWriteKeepsOnboardingWithTheFirstLine) {
    const std::string path = dir_.filePath(QStringLiteral("wendlemark.db")).toStdString();
    AppDatabase database{sqlite::Database(path)};
    SettingsNotifier settings(database);
    OnboardingActions& actions = make({[] { return QtFuture::makeReadyFuture(true); },
                                       [](SetupDocument) { return QtFuture::makeReadyFuture(); },
                                       [&settings] { settings.completeOnboarding(); }});
    // A second connection to the same file. It comes after the AppDatabase because CREATE TRIGGER
    // needs the settings table to exist.
    sqlite::Database raw(path);
    raw.exec(
        "CREATE TRIGGER refuse_settings BEFORE INSERT ON settings "
        "BEGIN SELECT RAISE(ABORT, 'settings refused'); END");

    // getStarted() returns its result directly and takes no callback, so nothing has to be
    // awaited.
    const QVariantMap refused = actions.getStarted();
    EXPECT_FALSE(refused.value(QStringLiteral("ok")).toBool());
    const QString message = refused.value(QStringLiteral("message")).toString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Save failed: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("settings refused"))) << message.toStdString();
    EXPECT_FALSE(message.contains(u'\n')) << message.toStdString();
    // Neither the state in memory nor the stored row may say that onboarding is complete, or the
    // screen and the database would disagree after a refused write.
    EXPECT_FALSE(settings.state().onboardingCompleted);
    EXPECT_FALSE(database.loadSettings().onboardingCompleted);

    // With the trigger gone, the same actions object succeeds, so a refused write does not block
    // another try.
    raw.exec("DROP TRIGGER refuse_settings");
    const QVariantMap done = actions.getStarted();
    EXPECT_TRUE(done.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(done.value(QStringLiteral("message")).toString(), QString());
    EXPECT_TRUE(database.loadSettings().onboardingCompleted);
}

TEST_F(OnboardingActionsTest, AFailureOfManyLinesShowsItsFirst) {
    catalogue_.setLocale(AppLocale::de);
    OnboardingActions& actions = make({[] { return QtFuture::makeReadyFuture(true); },
                                       [](SetupDocument) { return QtFuture::makeReadyFuture(); },
                                       [] { throw StateError("disk full\nat statement 3"); }});
    const QVariantMap refused = actions.getStarted();
    // The error reads "Bad state: disk full" and then "at statement 3" on a second line. The text
    // is cut at the line break before it goes into the German sentence.
    EXPECT_EQ(refused.value(QStringLiteral("message")).toString(),
              AppLocalizationsDe().saveFailedMessage(QStringLiteral("Bad state: disk full")));
}

}  // namespace
}  // namespace wendlemark

// The host's end of the launch-at-startup channel over a real autostart
// folder: the method table, the entry it writes and reads back, and the
// shell's own client talking to it.
#include "launch_at_startup_handler_linux.h"

#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>
#include <vector>

#include "services/shell/launch_at_startup_plugin_api.h"
#include "tests/qt_printers.h"

namespace wendlemark {
namespace {

namespace channel = launch_at_startup;

// Collects warnings while it lives.
class WarningLog {
public:
    // Starts with an empty list, so a test counts only the warnings logged since it created this
    // object. The list is shared, so two of these must not be alive at once.
    WarningLog() {
        messages().clear();
        // Qt takes a plain function pointer here, so the lambda cannot capture anything; that is
        // why the messages are kept in a static list.
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& message) {
                // Messages of other types are dropped while the log lives, as nothing is passed on
                // to the previous handler.
                if (type == QtWarningMsg)
                    messages() << message;
            });
    }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    static QStringList& messages() {
        static QStringList all;
        return all;
    }

private:
    QtMessageHandler previous_;
};

// Gives each test its own autostart folder below a temporary config folder, so the user's real
// login entries are not touched.
class LaunchAtStartupHandlerLinuxTest : public testing::Test {
protected:
    QTemporaryDir config;
    // Built from config, which must therefore be declared before it. The folder is only named
    // here, not created, so enabling the setting has to work without it.
    QString autostart = config.path() + QStringLiteral("/autostart");
    QString program = QStringLiteral("/opt/wendlemark/bin/wendlemark");

    // Every handler made here shares the one autostart folder, so two handlers with different
    // program paths judge the same entry file.
    LaunchAtStartupHandlerLinux handlerFor(const QString& path) {
        return LaunchAtStartupHandlerLinux(XdgAutostartEntry(autostart, path));
    }
    QString entryFile() const {
        return autostart + u'/' + QLatin1String(XdgAutostartEntry::kFileName);
    }
    QString earlierEntryFile() const { return autostart + QStringLiteral("/wendlemark.desktop"); }
    // Gives an empty string when the entry does not exist, so a missing file shows up as a text
    // mismatch.
    QString entryText() const {
        QFile file(entryFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void writeEntry(const QString& text) const { writeFile(entryFile(), text); }
    // Creates the autostart folder first, since a test may place an entry before the handler has
    // written any. A failed ASSERT leaves only this helper.
    void writeFile(const QString& path, const QString& text) const {
        ASSERT_TRUE(QDir().mkpath(autostart));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // Runs a call through the channel's own encoding in both directions, so the tests cover the
    // message format too. The default argument is CBOR's undefined value, which stands for a call
    // without arguments.
    static MethodReply call(LaunchAtStartupChannel& handler, const char* method,
                            const QCborValue& arguments = QCborValue()) {
        return decodeMethodReply(
            handler.send(encodeMethodCall(MethodCall{QString::fromLatin1(method), arguments})));
    }
};

TEST_F(LaunchAtStartupHandlerLinuxTest, MalformedCallsChangeNothingAndAnswerAsTheChannelSays) {
    LaunchAtStartupHandlerLinux handler = handlerFor(program);
    // Each of these maps breaks the expected form in one way: the right key with a value that is
    // not a boolean, a boolean under another key, or a key that is not a text.
    QCborMap textKeyed;
    textKeyed.insert(QLatin1String(channel::kSetEnabledValueKey), QStringLiteral("yes"));
    QCborMap integerValue;
    integerValue.insert(QLatin1String(channel::kSetEnabledValueKey), 1);
    QCborMap nullValue;
    nullValue.insert(QLatin1String(channel::kSetEnabledValueKey), QCborValue(nullptr));
    QCborMap otherKey;
    otherKey.insert(QStringLiteral("enabled"), true);
    QCborMap nonStringKey;
    nonStringKey.insert(QLatin1String(channel::kSetEnabledValueKey), true);
    // The valid pair is present as well, so the integer key alone has to make the handler refuse
    // the whole map.
    nonStringKey.insert(7, true);
    struct Row {
        const char* what;
        QCborValue arguments;
    };
    const std::vector<Row> invalid = {
        {"a text instead of a map", QStringLiteral("true")},
        {"no arguments", QCborValue()},
        {"a list", QCborArray{true}},
        {"the value is a text", textKeyed},
        {"the value is a number", integerValue},
        {"the value is null", nullValue},
        {"the key is missing", otherKey},
        {"a key that is not a text", nonStringKey},
    };
    for (const Row& row : invalid) {
        SCOPED_TRACE(row.what);
        const MethodReply reply = call(handler, channel::kSetEnabledMethod, row.arguments);
        EXPECT_EQ(reply.kind, MethodReply::Kind::error);
        EXPECT_EQ(reply.errorCode, QLatin1String(channel::kInvalidArgumentsCode));
        // Undefined is not the same as null here: a null message would fail this check.
        EXPECT_TRUE(reply.errorMessage.isUndefined()) << "no message";
        EXPECT_TRUE(reply.errorDetails.isUndefined()) << "no details";
        // Checked for every row, so a refused call that still wrote an entry is noticed at once.
        EXPECT_FALSE(QFile::exists(entryFile()));
    }

    // An unknown method is answered differently from a known one with bad arguments, so a caller
    // can tell the two apart.
    EXPECT_EQ(call(handler, "launchAtStartupToggle").kind, MethodReply::Kind::notImplemented);
    EXPECT_EQ(decodeMethodReply(handler.send(QCborValue(42))).kind,
              MethodReply::Kind::notImplemented)
        << "not a call at all";
    EXPECT_FALSE(QFile::exists(entryFile()));
}

TEST_F(LaunchAtStartupHandlerLinuxTest, IsEnabledFollowsEachAcceptedChange) {
    LaunchAtStartupHandlerLinux handler = handlerFor(program);
    EXPECT_EQ(call(handler, channel::kIsEnabledMethod).value, QCborValue(false));

    const MethodReply set =
        call(handler, channel::kSetEnabledMethod, channel::setEnabledArguments(true));
    EXPECT_EQ(set.kind, MethodReply::Kind::success);
    EXPECT_TRUE(set.value.isUndefined()) << "answers no value";
    EXPECT_EQ(call(handler, channel::kIsEnabledMethod).value, QCborValue(true));
    // The whole file is compared, so a change to the order or wording of the written lines fails
    // here. The program path is quoted even though this one would not need it.
    EXPECT_EQ(entryText(), QStringLiteral("[Desktop Entry]\n"
                                          "Type=Application\n"
                                          "Name=Wendlemark\n"
                                          "Icon=" WENDLEMARK_APP_ID "\n"
                                          "Exec=\"/opt/wendlemark/bin/wendlemark\"\n"
                                          "Terminal=false\n"
                                          "X-GNOME-Autostart-enabled=true\n"));

    EXPECT_EQ(call(handler, channel::kSetEnabledMethod, channel::setEnabledArguments(false)).kind,
              MethodReply::Kind::success);
    EXPECT_EQ(call(handler, channel::kIsEnabledMethod).value, QCborValue(false));
    EXPECT_FALSE(QFile::exists(entryFile()));
    // Switching off twice must succeed both times: a missing entry already is the wanted state.
    EXPECT_EQ(call(handler, channel::kSetEnabledMethod, channel::setEnabledArguments(false)).kind,
              MethodReply::Kind::success)
        << "removing what is not there";
}

// The Exec line gives some characters a meaning of their own. Writing escapes them and reading has
// to undo exactly that, otherwise the program would not recognise its own entry.
TEST_F(LaunchAtStartupHandlerLinuxTest, ProgramPathsThatNeedQuotingReadBackAsTheSameProgram) {
    // Between them the paths hold a space, a double quote, a dollar sign, a backquote, a
    // backslash, a percent sign and a tab.
    const QStringList paths = {
        QStringLiteral("/home/ann/My Apps/wendlemark"),
        QStringLiteral("/opt/a\"b/c$d/e`f/wendlemark"),
        QStringLiteral("/opt/back\\slash/100%/wendlemark"),
        QStringLiteral("/opt/tab\there/wendlemark"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        LaunchAtStartupHandlerLinux handler = handlerFor(path);
        call(handler, channel::kSetEnabledMethod, channel::setEnabledArguments(true));
        EXPECT_EQ(call(handler, channel::kIsEnabledMethod).value, QCborValue(true));
        // Another program is not registered by this entry.
        LaunchAtStartupHandlerLinux other = handlerFor(path + QStringLiteral("-old"));
        // The other path begins with the registered one, so comparing only the beginning would
        // wrongly accept it.
        EXPECT_EQ(call(other, channel::kIsEnabledMethod).value, QCborValue(false));
    }
    EXPECT_EQ(XdgAutostartEntry::quoteExecArgument(QStringLiteral("/home/ann/My Apps/wendlemark")),
              QStringLiteral("\"/home/ann/My Apps/wendlemark\""));
    // In the file a backslash of the quoting is escaped once more.
    LaunchAtStartupHandlerLinux handler = handlerFor(QStringLiteral("/opt/a\\b/wendlemark"));
    call(handler, channel::kSetEnabledMethod, channel::setEnabledArguments(true));
    // The path's one backslash becomes two through the quoting and four through the file's own
    // escaping; the C++ literal writes each of those four as two, hence eight here.
    EXPECT_TRUE(entryText().contains(QStringLiteral("Exec=\"/opt/a\\\\\\\\b/wendlemark\"\n")))
        << entryText().toStdString();
}

TEST_F(LaunchAtStartupHandlerLinuxTest, EntriesThatAreOffOrNameAnotherProgramReadAsNotRegistered) {
    LaunchAtStartupHandlerLinux handler = handlerFor(program);
    struct Row {
        const char* what;
        const char* text;
        bool registered;
    };
    // The first two rows show that quotes are optional and that arguments after the program are
    // ignored. Among the refused rows, the hidden, switched-off, other-group and unterminated ones
    // all name the right program, so it is the other defect that must decide.
    const std::vector<Row> rows = {
        {"ours", "[Desktop Entry]\nType=Application\nExec=/opt/wendlemark/bin/wendlemark\n", true},
        {"with arguments and spaces around =",
         "[Desktop Entry]\nExec = \"/opt/wendlemark/bin/wendlemark\" --hidden\n", true},
        {"hidden", "[Desktop Entry]\nExec=/opt/wendlemark/bin/wendlemark\nHidden=true\n", false},
        {"switched off",
         "[Desktop Entry]\nExec=/opt/wendlemark/bin/wendlemark\nX-GNOME-Autostart-enabled=false\n",
         false},
        {"a stale program path", "[Desktop Entry]\nExec=/usr/local/bin/wendlemark\n", false},
        {"no Exec", "[Desktop Entry]\nType=Application\n", false},
        {"Exec only in another group",
         "[Desktop Entry]\nType=Application\n[Desktop Action x]\n"
         "Exec=/opt/wendlemark/bin/wendlemark\n",
         false},
        {"an unterminated quote", "[Desktop Entry]\nExec=\"/opt/wendlemark/bin/wendlemark\n",
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        writeEntry(QString::fromUtf8(row.text));
        EXPECT_EQ(call(handler, channel::kIsEnabledMethod).value, QCborValue(row.registered));
    }
    // Registering again makes a switched-off entry ours and on.
    writeEntry(QStringLiteral("[Desktop Entry]\nExec=/usr/local/bin/wendlemark\nHidden=true\n"));
    // The old entry names another program and is hidden, so the new text has to replace the file;
    // a leftover Hidden line would keep it off.
    call(handler, channel::kSetEnabledMethod, channel::setEnabledArguments(true));
    EXPECT_EQ(call(handler, channel::kIsEnabledMethod).value, QCborValue(true));
}

// An entry that an earlier version wrote under the program's name, not the
// application's id: it still starts the program at login, so it counts; it
// goes when the setting is written, which would otherwise start the program
// twice, and when the setting is switched off.
TEST_F(LaunchAtStartupHandlerLinuxTest, AnEntryUnderTheEarlierNameCountsAndGoesWithTheNextChange) {
    EXPECT_EQ(QLatin1String(XdgAutostartEntry::kFileName),
              QStringLiteral(WENDLEMARK_APP_ID ".desktop"));
    // The same text as a current entry for this program, so only the file name tells the two
    // apart.
    const QString earlier = XdgAutostartEntry::entryText(program);
    LaunchAtStartupHandlerLinux handler = handlerFor(program);

    writeFile(earlierEntryFile(), earlier);
    EXPECT_EQ(call(handler, channel::kIsEnabledMethod).value, QCborValue(true));
    call(handler, channel::kSetEnabledMethod, channel::setEnabledArguments(false));
    // Only the earlier file existed, so switching off has to look for that name as well as its
    // own.
    EXPECT_FALSE(QFile::exists(earlierEntryFile()));
    EXPECT_EQ(call(handler, channel::kIsEnabledMethod).value, QCborValue(false));

    writeFile(earlierEntryFile(), earlier);
    call(handler, channel::kSetEnabledMethod, channel::setEnabledArguments(true));
    // Writing the new entry also removes the earlier one, leaving exactly one file that starts the
    // program.
    EXPECT_FALSE(QFile::exists(earlierEntryFile()));
    EXPECT_TRUE(QFile::exists(entryFile()));
    EXPECT_EQ(call(handler, channel::kIsEnabledMethod).value, QCborValue(true));

    // One under the earlier name that starts another program is not ours.
    call(handler, channel::kSetEnabledMethod, channel::setEnabledArguments(false));
    // The setting was switched off just before, so no current entry is left that could make the
    // query answer true by itself.
    writeFile(earlierEntryFile(), XdgAutostartEntry::entryText(program + QStringLiteral("-old")));
    EXPECT_EQ(call(handler, channel::kIsEnabledMethod).value, QCborValue(false));
}

TEST_F(LaunchAtStartupHandlerLinuxTest, AFailedWriteIsLoggedAndAnsweredWithSuccess) {
    // The autostart folder's place is taken by a file.
    QFile blocker(autostart);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LaunchAtStartupHandlerLinux handler = handlerFor(program);
    // Created right before the call, so the single warning expected below comes from this write.
    WarningLog log;
    const MethodReply reply =
        call(handler, channel::kSetEnabledMethod, channel::setEnabledArguments(true));
    // The failure does not reach the caller through the reply; it shows in the log and in the
    // answer to the next query.
    EXPECT_EQ(reply.kind, MethodReply::Kind::success);
    ASSERT_EQ(WarningLog::messages().size(), 1);
    EXPECT_TRUE(WarningLog::messages()[0].startsWith(
        QStringLiteral("Registering launch at login failed: Exception: The autostart folder")))
        << WarningLog::messages()[0].toStdString();
    EXPECT_EQ(call(handler, channel::kIsEnabledMethod).value, QCborValue(false))
        << "the next query tells the truth";
}

TEST_F(LaunchAtStartupHandlerLinuxTest, TheShellsClientRegistersOnlyWhereTheEntryDiffers) {
    LaunchAtStartupHandlerLinux handler = handlerFor(program);
    LaunchAtStartupPluginApi client(handler);
    client.setup(true);
    // Read through a separate entry object, so the check rests on the file and not on anything the
    // handler remembers.
    EXPECT_TRUE(XdgAutostartEntry(autostart, program).isRegistered());
    // Already registered: the entry, a hand-edited one here, is not written again.
    const QString edited = entryText() + QStringLiteral("# mine\n");
    writeEntry(edited);
    client.setup(true);
    EXPECT_EQ(entryText(), edited);
    client.setup(false);
    EXPECT_FALSE(QFile::exists(entryFile()));
}

TEST_F(LaunchAtStartupHandlerLinuxTest, TheSessionsEntryLivesInTheConfigHomesAutostartFolder) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // The variable points to the test's folder only while the entry is built. The later write
    // still lands there, which shows that the entry fixes its path on creation.
    const XdgAutostartEntry entry = XdgAutostartEntry::forThisProgram();
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(entry.filePath(), entryFile());
    LaunchAtStartupHandlerLinux handler{entry};
    call(handler, channel::kSetEnabledMethod, channel::setEnabledArguments(true));
    // For this entry the program is the running test executable, so that path is expected instead
    // of the fixture's.
    EXPECT_TRUE(
        XdgAutostartEntry(autostart, QCoreApplication::applicationFilePath()).isRegistered());
}

}  // namespace
}  // namespace wendlemark

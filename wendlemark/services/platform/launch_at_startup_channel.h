// The launch-at-startup channel between the application and its host: the
// channel's name, its two methods, and the envelope of calls and replies,
// shared by the application's client (LaunchAtStartupPluginApi) and the
// host's handler so that neither side spells them on its own.
//
// Encoding (CBOR, as QCborValue):
//   call           [method name (text), arguments (any; undefined for none)]
//   success reply  [0, value (any; undefined for none)]
//   error reply    [1, code (text), message (text or undefined), details (any or undefined)]
//   not implemented: undefined (no reply value at all)
#pragma once

#include <QCborValue>
#include <QString>
#include <optional>
#include <string>

#include "util/errors.h"

namespace wendlemark {

namespace launch_at_startup {
inline constexpr char kChannelName[] = "wendlemark/launch_at_startup";
// No arguments; answers a boolean: whether the application is registered to
// open at login.
inline constexpr char kIsEnabledMethod[] = "launchAtStartupIsEnabled";
// Arguments: a map with text keys whose key kSetEnabledValueKey holds a
// boolean; registers (true) or unregisters (false); answers no value.
inline constexpr char kSetEnabledMethod[] = "launchAtStartupSetEnabled";
inline constexpr char kSetEnabledValueKey[] = "setEnabledValue";
// The error code, without message or details, of a set call whose arguments
// are not as above.
inline constexpr char kInvalidArgumentsCode[] = "invalid-arguments";

// The arguments of a set call.
QCborValue setEnabledArguments(bool enabled);
// The wanted value of a set call's arguments; none unless the arguments are
// a map whose keys are all texts and whose kSetEnabledValueKey holds a
// boolean.
std::optional<bool> setEnabledValueOf(const QCborValue& arguments);
}  // namespace launch_at_startup

struct MethodCall {
    QString method;
    QCborValue arguments;  // undefined when there are none
};

struct MethodReply {
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::notImplemented;
    QCborValue value;  // success only
    QString errorCode;
    QCborValue errorMessage;  // undefined, or a text
    QCborValue errorDetails;

    static MethodReply success(QCborValue value = QCborValue());
    static MethodReply error(QString code, QCborValue message = QCborValue(),
                             QCborValue details = QCborValue());
    static MethodReply notImplemented() { return MethodReply(); }
};

QCborValue encodeMethodCall(const MethodCall& call);
// None when the value is not an encoded call.
std::optional<MethodCall> decodeMethodCall(const QCborValue& encoded);
QCborValue encodeMethodReply(const MethodReply& reply);
// throw FormatError (not an encoded reply)
MethodReply decodeMethodReply(const QCborValue& encoded);

// The host's end of the channel as the application sees it: one call in, its
// reply out, on the main thread.
class LaunchAtStartupChannel {
public:
    virtual ~LaunchAtStartupChannel() = default;
    // Takes an encoded call, answers its encoded reply. Never throws: every
    // outcome is a reply.
    virtual QCborValue send(const QCborValue& encodedCall) = 0;
};

// A method that answered an error reply:
//   "MethodChannelError(<code>, <message>, <details>)", absent parts as null.
class MethodChannelError : public Exception {
public:
    MethodChannelError(const QString& code, const QCborValue& message, const QCborValue& details);
    const std::string& code() const noexcept { return code_; }

private:
    std::string code_;
};

// A method that the other side does not implement:
//   "MissingMethodError(No implementation found for method <method> on channel <channel>)".
class MissingMethodError : public Exception {
public:
    MissingMethodError(const QString& method, const QString& channel);
};

}  // namespace wendlemark

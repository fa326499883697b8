/*
 * Answers encoded method calls about launch at login from the XDG autostart entry. `send` decodes
 * a call, `handle` chooses the reply by method name, and `send` encodes it again; a call that does
 * not decode is answered like an unknown method.
 */
#include "launch_at_startup_handler_linux.h"

#include <optional>
#include <utility>

#include "services/shell/shell_log.h"

namespace wendlemark {

LaunchAtStartupHandlerLinux::LaunchAtStartupHandlerLinux(XdgAutostartEntry entry)
    : entry_(std::move(entry)) {}

QCborValue LaunchAtStartupHandlerLinux::send(const QCborValue& encodedCall) {
    const std::optional<MethodCall> call = decodeMethodCall(encodedCall);
    if (!call)
        return encodeMethodReply(MethodReply::notImplemented());
    return encodeMethodReply(handle(*call));
}

MethodReply LaunchAtStartupHandlerLinux::handle(const MethodCall& call) {
    if (call.method == QLatin1String(launch_at_startup::kIsEnabledMethod))
        return MethodReply::success(entry_.isRegistered());
    if (call.method == QLatin1String(launch_at_startup::kSetEnabledMethod)) {
        const std::optional<bool> enabled = launch_at_startup::setEnabledValueOf(call.arguments);
        // Tests whether a value was given, not what it is: an optional holding false passes and
        // leads to `remove` below, while an empty one returns before the entry is touched.
        if (!enabled)
            return MethodReply::error(
                QString::fromLatin1(launch_at_startup::kInvalidArgumentsCode));
        logFailures(lcShell,
                    *enabled ? "Registering launch at login" : "Unregistering launch at login",
                    [&] {
                        if (*enabled)
                            entry_.write();
                        else
                            entry_.remove();
                    });
        return MethodReply::success();
    }
    return MethodReply::notImplemented();
}

}  // namespace wendlemark

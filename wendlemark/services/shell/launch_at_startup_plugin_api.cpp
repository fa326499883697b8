#include "services/shell/launch_at_startup_plugin_api.h"

#include "services/shell/shell_log.h"

namespace wendlemark {

LaunchAtStartupPluginApi::LaunchAtStartupPluginApi(LaunchAtStartupChannel& channel)
    : channel_(channel) {}

void LaunchAtStartupPluginApi::setup(bool enabled) {
    // Nothing to prepare: the host answers the channel itself.
    if (isEnabled() == enabled)
        return;
    // Asked once more right before the change, which is sent only while it is
    // still needed: the registration can also change outside the application.
    if (isEnabled() == enabled)
        return;
    qCInfo(lcShell) << (enabled ? "Registering" : "Unregistering") << "launch at login";
    invoke(launch_at_startup::kSetEnabledMethod, launch_at_startup::setEnabledArguments(enabled));
}

bool LaunchAtStartupPluginApi::isEnabled() {
    const QCborValue value = invoke(launch_at_startup::kIsEnabledMethod, QCborValue());
    if (!value.isBool()) {
        throw StateError(std::string(launch_at_startup::kIsEnabledMethod) +
                         " answered no boolean: " + value.toDiagnosticNotation().toStdString());
    }
    return value.toBool();
}

QCborValue LaunchAtStartupPluginApi::invoke(const char* method, const QCborValue& arguments) {
    const QString name = QString::fromLatin1(method);
    const MethodReply reply =
        decodeMethodReply(channel_.send(encodeMethodCall(MethodCall{name, arguments})));
    switch (reply.kind) {
        case MethodReply::Kind::success:
            return reply.value;
        case MethodReply::Kind::error:
            throw MethodChannelError(reply.errorCode, reply.errorMessage, reply.errorDetails);
        case MethodReply::Kind::notImplemented:
            break;
    }
    throw MissingMethodError(name, QString::fromLatin1(launch_at_startup::kChannelName));
}

}  // namespace wendlemark

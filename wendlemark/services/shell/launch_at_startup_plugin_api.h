#pragma once

#include "services/platform/launch_at_startup_channel.h"

namespace wendlemark {

// The desktop shell's adapter for launch at login: asks the host through the
// launch-at-startup channel and changes the registration only where the
// host's state differs from the wanted one. Main thread only.
class LaunchAtStartupPluginApi {
public:
    // `channel` must outlive the adapter.
    explicit LaunchAtStartupPluginApi(LaunchAtStartupChannel& channel);

    // Registers (true) or unregisters (false) the application as a login item
    // unless the host already reports that state. The host's state is asked
    // once more right before a change, and the change is sent only when it
    // still differs.
    // throw MethodChannelError, MissingMethodError (the host's answers),
    //       StateError (a query answered no boolean), FormatError (no reply)
    void setup(bool enabled);

private:
    bool isEnabled();
    QCborValue invoke(const char* method, const QCborValue& arguments);

    LaunchAtStartupChannel& channel_;
};

}  // namespace wendlemark

#pragma once

#include "services/platform/launch_at_startup_channel.h"
#include "xdg_autostart_entry.h"

namespace wendlemark {

// The host's end of the launch-at-startup channel on Linux, over the XDG
// autostart entry. Answers on the calling (main) thread:
//   "launchAtStartupIsEnabled"   whether the entry registers this program
//   "launchAtStartupSetEnabled"  with {"setEnabledValue": bool}: writes or
//                                removes the entry, answers success; any
//                                other arguments answer "invalid-arguments"
//                                and change nothing
//   any other method             not implemented
// As with the system's login items, a registration that fails is logged and
// still answered with success; the next query reports the real state.
class LaunchAtStartupHandlerLinux final : public LaunchAtStartupChannel {
public:
    explicit LaunchAtStartupHandlerLinux(XdgAutostartEntry entry);

    QCborValue send(const QCborValue& encodedCall) override;

    MethodReply handle(const MethodCall& call);

private:
    XdgAutostartEntry entry_;
};

}  // namespace wendlemark

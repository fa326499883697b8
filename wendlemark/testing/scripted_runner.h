// A sync runner whose runs the test plays by hand, on the main thread: each
// call is kept with its request and listener, and the test delivers events,
// a failure and the end as the real runner would.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/sync/sync_runner.h"
#include "util/errors.h"

namespace wendlemark::testkit {

class ScriptedRunner : public SyncRunner {
public:
    struct Call {
        SyncRunRequest request;
        SyncRunListener listener;
        bool cancelled = false;
        bool closed = false;
    };

    SyncRunHandle run(SyncRunRequest request, SyncRunListener listener) override {
        auto call = std::make_shared<Call>(Call{std::move(request), std::move(listener)});
        calls.push_back(call);
        return SyncRunHandle([call] {
            call->cancelled = true;
            call->closed = true;
        });
    }

    Call& last() { return *calls.back(); }
    // Plays on the last run, as the runner would deliver it.
    ScriptedRunner& play(SyncEvent event) {
        if (!last().closed)
            last().listener.onEvent(event);
        return *this;
    }
    ScriptedRunner& fail(const std::string& text) {
        if (!last().closed)
            last().listener.onError(StateError(text));
        return *this;
    }
    void end() {
        if (last().closed)
            return;
        last().closed = true;
        last().listener.onDone();
    }

    std::vector<std::shared_ptr<Call>> calls;
};

}  // namespace wendlemark::testkit

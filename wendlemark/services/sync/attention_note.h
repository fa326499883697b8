// What a run that the delete guard stopped would have deleted, as the one
// note of its `attention` record. The record's filesDeleted holds the plan's
// delete count, which the delete confirmation asks about, but nothing was
// deleted: the screens show the note (in the user's language, with the
// confirmation's own headline) in place of a delete count.
//
// The note is plain text in the stored report: "would delete <local> local
// and <remote> remote of <target> files", where <target> is the plan's
// targetFileCount. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/sync_plan.h"

namespace wendlemark {

struct GuardedDeletes {
    std::int64_t local = 0;   // deleteLocal operations
    std::int64_t remote = 0;  // deleteRemote operations
    std::int64_t targetFileCount = 0;

    std::int64_t total() const noexcept { return local + remote; }
    friend bool operator==(const GuardedDeletes&, const GuardedDeletes&) = default;
};

GuardedDeletes guardedDeletesOf(const SyncPlan& plan);

std::string attentionNote(const GuardedDeletes& deletes);

// The deletes of a note written by attentionNote; none for any other text
// (also one with a count that does not fit).
std::optional<GuardedDeletes> parseAttentionNote(std::string_view note);

}  // namespace wendlemark

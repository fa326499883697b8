/*
 * Writes the counts of a plan's deletes as one fixed sentence and reads them back from it.
 * attentionNote and parseAttentionNote share the same four text pieces, so a changed piece changes
 * both sides, and notes written with the old wording no longer parse. For 3 local, 0 remote and 10
 * files the note is "would delete 3 local and 0 remote of 10 files".
 */
#include "services/sync/attention_note.h"

#include <charconv>

namespace wendlemark {
namespace {

constexpr std::string_view kStart = "would delete ";
constexpr std::string_view kLocal = " local and ";
constexpr std::string_view kRemote = " remote of ";
constexpr std::string_view kEnd = " files";

// A run of ASCII digits at the start of `text`, taken off it.
std::optional<std::int64_t> takeCount(std::string_view& text) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0)
        return std::nullopt;
    std::int64_t value = 0;
    // Digits alone can still be too large: 9223372036854775808 is one past the std::int64_t range,
    // so it gives an error and the text stays as it was.
    const auto [end, error] = std::from_chars(text.data(), text.data() + digits, value);
    if (error != std::errc() || end != text.data() + digits)
        return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

// Takes the part off only when the text starts with it, and otherwise leaves the text alone.
bool take(std::string_view& text, std::string_view part) {
    if (!text.starts_with(part))
        return false;
    text.remove_prefix(part.size());
    return true;
}

}  // namespace

GuardedDeletes guardedDeletesOf(const SyncPlan& plan) {
    GuardedDeletes deletes;
    for (const SyncOp& op : plan.ops()) {
        if (op.kind == OpKind::deleteLocal)
            ++deletes.local;
        else if (op.kind == OpKind::deleteRemote)
            ++deletes.remote;
    }
    deletes.targetFileCount = plan.targetFileCount();
    return deletes;
}

std::string attentionNote(const GuardedDeletes& deletes) {
    return std::string(kStart) + std::to_string(deletes.local) + std::string(kLocal) +
           std::to_string(deletes.remote) + std::string(kRemote) +
           std::to_string(deletes.targetFileCount) + std::string(kEnd);
}

std::optional<GuardedDeletes> parseAttentionNote(std::string_view note) {
    GuardedDeletes deletes;
    std::optional<std::int64_t> count;
    if (!take(note, kStart) || !(count = takeCount(note)))
        return std::nullopt;
    deletes.local = *count;
    if (!take(note, kLocal) || !(count = takeCount(note)))
        return std::nullopt;
    deletes.remote = *count;
    if (!take(note, kRemote) || !(count = takeCount(note)))
        return std::nullopt;
    deletes.targetFileCount = *count;
    // An exact comparison, so anything after the last word makes the note invalid.
    if (note != kEnd)
        return std::nullopt;
    return deletes;
}

}  // namespace wendlemark

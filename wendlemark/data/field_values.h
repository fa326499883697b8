#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wendlemark {

// An account's values (settings or secrets) by field id, in the order in
// which they were first given; each id at most once. Every value is text, and
// an absent value and "" mean the same to every reader.
class FieldValues {
public:
    using value_type = std::pair<std::string, std::string>;
    using const_iterator = std::vector<value_type>::const_iterator;

    FieldValues() = default;
    // A repeated id overwrites the earlier value in the earlier place.
    FieldValues(std::initializer_list<value_type> entries) {
        for (const auto& [id, value] : entries)
            set(id, value);
    }

    // Sets the value of an id; an id already present keeps its place.
    void set(std::string_view id, std::string value) {
        for (auto& entry : entries_) {
            if (entry.first == id) {
                entry.second = std::move(value);
                return;
            }
        }
        entries_.emplace_back(std::string(id), std::move(value));
    }
    // Removes an id; answers whether it was present.
    bool erase(std::string_view id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first == id) {
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }

    const_iterator find(std::string_view id) const {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first == id)
                return it;
        }
        return entries_.end();
    }
    bool contains(std::string_view id) const { return find(id) != end(); }
    // The value of an id, "" when absent.
    std::string value(std::string_view id) const {
        const auto it = find(id);
        return it == end() ? std::string() : it->second;
    }

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Equal when the same ids hold the same values in the same order.
    friend bool operator==(const FieldValues&, const FieldValues&) = default;

private:
    std::vector<value_type> entries_;
};

}  // namespace wendlemark

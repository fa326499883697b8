/*
 * Builds a short plain-text report on the application's state. Error messages are reduced to
 * category names, so their own text, which may hold paths or account details, is not copied into
 * the report. One overload gathers provider kinds from the accounts and messages from the pairings
 * in error, then passes them to the other, which does the formatting.
 */
#include "services/shell/diagnostics_report.h"

#include <QString>
#include <algorithm>
#include <initializer_list>
#include <variant>

#include "services/platform/platform_key.h"
#include "services/shell/product_name.h"

namespace wendlemark {
namespace {

// The categories in the order they are tested; the first whose words the
// lower-cased text contains decides.
struct ErrorCategory {
    std::string_view name;
    // Must be lower case, because they are searched for in lower-cased text.
    std::initializer_list<std::string_view> words;
};

constexpr std::string_view kOtherCategory = "other";

// Order matters: "HTTP 403 Forbidden" holds words of the first two entries and counts as network.
// The "/" puts a message with a path under files even if it also names an account.
const ErrorCategory kErrorCategories[] = {
    {"network", {"socket", "timeout", "connection", "http"}},
    {"credentials", {"credential", "password", "unauthorized", "forbidden"}},
    {"files", {"file", "folder", "directory", "path", "/"}},
    {"configuration", {"account", "provider"}},
};

std::string_view errorCategory(const std::string& text) {
    // Unicode-aware, as the error may name a file in any script.
    const std::string lower = QString::fromStdString(text).toLower().toStdString();
    for (const ErrorCategory& category : kErrorCategories) {
        // Matches parts of words too, so "profile" counts as files through "file".
        for (const std::string_view word : category.words) {
            if (lower.find(word) != std::string::npos)
                return category.name;
        }
    }
    return kOtherCategory;
}

// The distinct names in order of first appearance, ", "-joined, or "none".
std::string distinctList(const std::vector<std::string_view>& names) {
    // Views only, so the characters behind the names must last until the result is joined.
    std::vector<std::string_view> seen;
    for (const std::string_view name : names) {
        if (std::find(seen.begin(), seen.end(), name) == seen.end())
            seen.push_back(name);
    }
    if (seen.empty())
        return "none";
    std::string out;
    for (const std::string_view name : seen) {
        // True from the second name on: network, files, network gives "network, files".
        if (!out.empty())
            out += ", ";
        out += name;
    }
    return out;
}

}  // namespace

std::string buildDiagnostics(std::string_view appVersion,
                             const std::vector<std::string>& errorTexts, std::size_t pairingCount,
                             const std::vector<ProviderKind>& kinds) {
    std::vector<std::string_view> kindNames;
    for (const ProviderKind kind : kinds)
        kindNames.push_back(toName(kind));
    std::vector<std::string_view> categories;
    for (const std::string& text : errorTexts)
        categories.push_back(errorCategory(text));
    // The title ends its own line, while each label after the version starts with the line break,
    // so the report has no trailing one.
    std::string out = std::string(kProductName) + " diagnostics\n";
    out += "App version: ";
    out += appVersion;
    out += "\nOS: ";
    out += platformKey();
    out += "\nProvider: " + distinctList(kindNames);
    out += "\nPairings: " + std::to_string(pairingCount);
    out += "\nErrors: " + distinctList(categories);
    return out;
}

std::string buildDiagnostics(std::string_view appVersion, const std::vector<Account>& accounts,
                             const std::vector<Pairing>& pairings,
                             const std::map<std::string, PairingStatus>& statuses) {
    std::vector<ProviderKind> kinds;
    for (const Account& account : accounts)
        kinds.push_back(account.kind);
    std::vector<std::string> errorTexts;
    for (const Pairing& pairing : pairings) {
        // A pairing without a status adds no error but still counts in the total below.
        const auto status = statuses.find(pairing.id);
        if (status == statuses.end())
            continue;
        // Null for every status other than an error, which is then passed over.
        if (const auto* error = std::get_if<StatusError>(&status->second))
            errorTexts.push_back(error->message);
    }
    // The total is passed separately because errorTexts covers only the failing pairings.
    return buildDiagnostics(appVersion, errorTexts, pairings.size(), kinds);
}

}  // namespace wendlemark

// Whether an error text says that the storage refused the account itself:
// its credentials (a login or signature refused) or, for SSH, the server's
// host key (not trusted yet, or changed). Only such a refusal makes an
// account count as not connected; a network fault or a missing file says
// nothing about the account.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/sync_report.h"

namespace wendlemark {

enum class AccountRefusalKind { credentials, hostKey };

struct AccountRefusal {
    AccountRefusalKind kind = AccountRefusalKind::credentials;
    // The error text as it came, for the account's row to show.
    std::string errorText;

    bool operator==(const AccountRefusal&) const = default;
};

// The first rule that applies: an SSH host key refused or not checkable; an
// SSH login refused; WebDAV's connection test refusing the login (for 401
// or 403); an HTTP status 401 (WebDAV, S3 and the HTTP layer all
// write "failed with <status>"); S3's 403 for an unknown access key or a
// signature made with another secret. None for any other text.
std::optional<AccountRefusal> accountRefusalOf(std::string_view errorText);

// The outcome a run's report tells of its account: the text of its first
// failure that is a refusal of the account, none when no failure is (a run
// cut short by a network fault or a quit says nothing against the account).
std::optional<std::string> accountOutcomeOf(const std::vector<FileFailure>& failures);

}  // namespace wendlemark

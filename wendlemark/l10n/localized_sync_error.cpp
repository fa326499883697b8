#include "l10n/localized_sync_error.h"

#include <QLatin1String>
#include <QStringView>
#include <array>
#include <optional>
#include <string_view>

#include "data/interrupted_run.h"
#include "sftp/sftp_errors.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// The markers are ASCII.
QLatin1String latin1(std::string_view text) {
    return QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}

QStringView withoutPrefixes(QStringView text) {
    namespace m = error_markers;
    const std::string_view prefixes[] = {m::kStateErrorPrefix, m::kExceptionPrefix,
                                         m::kWorkerErrorPrefix};
    for (bool removed = true; removed;) {
        removed = false;
        for (const std::string_view prefix : prefixes) {
            if (text.startsWith(latin1(prefix))) {
                text = text.mid(static_cast<qsizetype>(prefix.size()));
                removed = true;
                break;
            }
        }
    }
    return text;
}

// The categories a stored error text is recognised by, each with the
// fragments that mark it anywhere in the text; the first row that matches
// wins.
enum class MarkedCategory { folderUnreachable, remoteUnreachable };

struct CategoryMarkers {
    MarkedCategory category;
    std::array<std::string_view, 3> fragments;  // unused places empty
};

constexpr CategoryMarkers kCategoryMarkers[] = {
    {MarkedCategory::folderUnreachable,
     {error_markers::kPathNotFoundErrorType, error_markers::kNoSuchFileFragment,
      error_markers::kFolderUnreachableText}},
    {MarkedCategory::remoteUnreachable,
     {error_markers::kSocketErrorType, error_markers::kConnectionFragment}},
};

// The category whose fragment `contains(fragment)` finds first; none.
template <typename Contains>
std::optional<MarkedCategory> markedCategory(Contains contains) {
    for (const CategoryMarkers& row : kCategoryMarkers) {
        for (const std::string_view fragment : row.fragments) {
            if (!fragment.empty() && contains(fragment))
                return row.category;
        }
    }
    return std::nullopt;
}

QString categoryMessage(MarkedCategory category, const AppLocalizations& texts) {
    switch (category) {
        case MarkedCategory::folderUnreachable:
            return texts.folderUnreachableError();
        case MarkedCategory::remoteUnreachable:
            return texts.remoteUnreachableError();
    }
    return texts.genericError();
}

}  // namespace

QString humanizeSyncError(std::string_view error, const AppLocalizations& texts) {
    // The whole text, which says nothing of a path or a network.
    if (error == kRunInterruptedText)
        return texts.runInterruptedError();
    const auto category = markedCategory([error](std::string_view fragment) {
        return error.find(fragment) != std::string_view::npos;
    });
    return category ? categoryMessage(*category, texts) : texts.genericError();
}

QString localizedSyncError(const AppLocalizations& catalogue, const QString& error) {
    namespace m = error_markers;
    const QStringView text = withoutPrefixes(error);
    // An SSH server whose key this device does not trust: the user mends it
    // in the account, where a connection test shows the key to compare. Its
    // text names the server, which could hold any of the fragments below.
    if (const auto refusal = hostKeyRefusalOf(text.toString().toStdString())) {
        return refusal->problem == HostKeyProblem::unknown ? catalogue.hostKeyNotTrustedError()
                                                           : catalogue.hostKeyChangedError();
    }
    if (const auto category = markedCategory(
            [text](std::string_view fragment) { return text.contains(latin1(fragment)); })) {
        return categoryMessage(*category, catalogue);
    }
    if (text == latin1(m::kAccountCredentialsMissingText))
        return catalogue.accountCredentialsMissing();
    if (text == latin1(kRunInterruptedText))
        return catalogue.runInterruptedError();
    // The provider factory refuses the GitHub kind with an unsupported-operation
    // error, whose text form keeps its prefix; both forms mean the same refusal.
    if (text == latin1(m::kGitHubProviderUnavailableText) ||
        (text.startsWith(latin1(m::kUnsupportedErrorPrefix)) &&
         text.mid(static_cast<qsizetype>(m::kUnsupportedErrorPrefix.size())) ==
             latin1(m::kGitHubProviderUnavailableText))) {
        return catalogue.githubProviderUnavailableError();
    }
    if (text == latin1(m::kUnknownErrorText))
        return catalogue.unknownError();
    return text.size() == error.size() ? error : text.toString();
}

}  // namespace wendlemark

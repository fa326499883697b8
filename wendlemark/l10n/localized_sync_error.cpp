#include "l10n/localized_sync_error.h"

#include <QLatin1String>
#include <QStringView>
#include <string_view>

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

bool containsAny(QStringView text, std::initializer_list<std::string_view> fragments) {
    for (const std::string_view fragment : fragments) {
        if (text.contains(latin1(fragment)))
            return true;
    }
    return false;
}

}  // namespace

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
    if (containsAny(
            text, {m::kPathNotFoundErrorType, m::kNoSuchFileFragment, m::kFolderUnreachableText})) {
        return catalogue.folderUnreachableError();
    }
    if (containsAny(text, {m::kSocketErrorType, m::kConnectionFragment})) {
        return catalogue.remoteUnreachableError();
    }
    if (text == latin1(m::kAccountCredentialsMissingText))
        return catalogue.accountCredentialsMissing();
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

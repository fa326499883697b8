/*
 * Turns a caught exception into a kind and a plain message, and that pair into the sentence a
 * screen shows. Keeping the two steps apart lets a caller store the SetupFailure and build its
 * text again later in another language.
 */
#include "ui/bridge/setup/setup_error_message.h"

#include <cerrno>

#include "util/errors.h"

namespace wendlemark {

std::optional<SetupFailureKind> setupFailureKindFromName(std::string_view name) {
    return enumFromName<SetupFailureKind>(kSetupFailureKindNames, name);
}

SetupFailure setupFailureOf(const std::exception_ptr& error) {
    // Rethrowing a null exception_ptr is undefined, so it is answered before the try.
    if (!error)
        return {SetupFailureKind::other, errorText(error)};
    try {
        // Rethrowing lets the handlers sort the failure by type. The first match wins, so Error
        // stands after the specific types and takes only what they leave.
        std::rethrow_exception(error);
    } catch (const FormatError& e) {
        return {SetupFailureKind::format, e.message()};
    } catch (const ArgumentError& e) {
        return {SetupFailureKind::argument, e.message()};
    } catch (const RangeError& e) {
        return {SetupFailureKind::argument, e.message()};
    } catch (const FileSystemError& e) {
        const bool denied = e.osErrno() == EACCES || e.osErrno() == EPERM;
        return {denied ? SetupFailureKind::accessDenied : SetupFailureKind::other, e.message()};
    } catch (const Error& e) {
        return {SetupFailureKind::other, e.message()};
    } catch (...) {
        return {SetupFailureKind::other, errorText(std::current_exception())};
    }
}

QString setupErrorMessage(const SetupFailure& failure, const AppLocalizations& catalogue) {
    // The detail is English, so it is inserted only for the locale name "en"; the last two kinds
    // never show it.
    const bool english = catalogue.localeName() == QLatin1String("en");
    const QString message = QString::fromStdString(failure.message);
    switch (failure.kind) {
        case SetupFailureKind::format:
            return english ? catalogue.setupInvalidError(message)
                           : catalogue.setupInvalidGenericError();
        case SetupFailureKind::argument:
            return english ? catalogue.setupRejectedError(message)
                           : catalogue.setupRejectedGenericError();
        case SetupFailureKind::accessDenied:
            return catalogue.setupPermissionError();
        case SetupFailureKind::other:
            break;
    }
    return catalogue.setupReadError();
}

QString setupErrorMessage(const std::exception_ptr& error, const AppLocalizations& catalogue) {
    return setupErrorMessage(setupFailureOf(error), catalogue);
}

}  // namespace wendlemark

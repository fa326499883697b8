/*
 * Turns method calls and their replies into CBOR values and back, checking the shape of what
 * arrives. The decoders differ on bad input: a malformed call yields no value, a malformed reply
 * throws FormatError. A method without an implementation is answered by an undefined value instead
 * of an array, so the reply decoder tests for that first. The exception types at the end build
 * their texts from the parts of a call or an error reply.
 */
#include "services/platform/launch_at_startup_channel.h"

#include <QCborArray>
#include <QCborMap>
#include <utility>

namespace wendlemark {
namespace {

constexpr qint64 kSuccessEnvelope = 0;
constexpr qint64 kErrorEnvelope = 1;

// Texts are returned bare, since diagnostic notation would put them in quotes; other present
// values, such as numbers or maps, use that notation.
std::string textOrNull(const QCborValue& value) {
    if (value.isUndefined() || value.isNull())
        return "null";
    if (value.isString())
        return value.toString().toStdString();
    return value.toDiagnosticNotation().toStdString();
}

// The code "invalid-arguments" with neither message nor details gives
// "MethodChannelError(invalid-arguments, null, null)".
std::string channelErrorText(const QString& code, const QCborValue& message,
                             const QCborValue& details) {
    return "MethodChannelError(" + code.toStdString() + ", " + textOrNull(message) + ", " +
           textOrNull(details) + ")";
}

[[noreturn]] void malformedReply(const QCborValue& encoded) {
    throw FormatError("Not a reply of a method channel: " +
                      encoded.toDiagnosticNotation().toStdString());
}

}  // namespace

namespace launch_at_startup {

QCborValue setEnabledArguments(bool enabled) {
    QCborMap arguments;
    arguments.insert(QLatin1String(kSetEnabledValueKey), enabled);
    return arguments;
}

std::optional<bool> setEnabledValueOf(const QCborValue& arguments) {
    if (!arguments.isMap())
        return std::nullopt;
    const QCborMap map = arguments.toMap();
    // One key that is not a text rejects the whole map, even if the wanted key is there with a
    // boolean.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!it.key().isString())
            return std::nullopt;
    }
    // A missing key reads as undefined, so the boolean test below covers both an absent and a
    // wrongly typed value.
    const QCborValue value = map.value(QLatin1String(kSetEnabledValueKey));
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

}  // namespace launch_at_startup

MethodReply MethodReply::success(QCborValue value) {
    MethodReply reply;
    reply.kind = Kind::success;
    reply.value = std::move(value);
    return reply;
}

MethodReply MethodReply::error(QString code, QCborValue message, QCborValue details) {
    MethodReply reply;
    reply.kind = Kind::error;
    reply.errorCode = std::move(code);
    reply.errorMessage = std::move(message);
    reply.errorDetails = std::move(details);
    return reply;
}

QCborValue encodeMethodCall(const MethodCall& call) {
    // Undefined arguments still take their place, so the array has the two elements that
    // decodeMethodCall insists on.
    return QCborArray{call.method, call.arguments};
}

std::optional<MethodCall> decodeMethodCall(const QCborValue& encoded) {
    if (!encoded.isArray())
        return std::nullopt;
    const QCborArray array = encoded.toArray();
    if (array.size() != 2 || !array.at(0).isString())
        return std::nullopt;
    return MethodCall{array.at(0).toString(), array.at(1)};
}

QCborValue encodeMethodReply(const MethodReply& reply) {
    switch (reply.kind) {
        case MethodReply::Kind::success:
            return QCborArray{kSuccessEnvelope, reply.value};
        case MethodReply::Kind::error:
            return QCborArray{kErrorEnvelope, reply.errorCode, reply.errorMessage,
                              reply.errorDetails};
        case MethodReply::Kind::notImplemented:
            break;
    }
    // Differs from a success without a value, which is the array [0, undefined].
    return QCborValue();
}

MethodReply decodeMethodReply(const QCborValue& encoded) {
    if (encoded.isUndefined())
        return MethodReply::notImplemented();
    if (!encoded.isArray())
        malformedReply(encoded);
    const QCborArray array = encoded.toArray();
    // An empty array gives undefined here, which matches neither envelope and so ends in
    // malformedReply.
    const QCborValue envelope = array.at(0);
    if (envelope.isInteger() && envelope.toInteger() == kSuccessEnvelope && array.size() == 2)
        return MethodReply::success(array.at(1));
    // Sizes must match exactly: [1, "x"] is refused, [1, "x", undefined, undefined] is accepted. A
    // null message passes like an undefined one, and details may be of any type.
    if (envelope.isInteger() && envelope.toInteger() == kErrorEnvelope && array.size() == 4 &&
        array.at(1).isString() &&
        (array.at(2).isUndefined() || array.at(2).isNull() || array.at(2).isString())) {
        return MethodReply::error(array.at(1).toString(), array.at(2), array.at(3));
    }
    malformedReply(encoded);
}

// The second text leaves out the details and adds the message only if it is a text: code "denied"
// with message "no access" gives "denied: no access", without a message just "denied".
MethodChannelError::MethodChannelError(const QString& code, const QCborValue& message,
                                       const QCborValue& details)
    : Exception(channelErrorText(code, message, details),
                code.toStdString() + (message.isString() ? ": " + textOrNull(message) : "")),
      code_(code.toStdString()) {}

MissingMethodError::MissingMethodError(const QString& method, const QString& channel)
    : Exception("MissingMethodError(No implementation found for method " + method.toStdString() +
                    " on channel " + channel.toStdString() + ")",
                "No implementation found for method " + method.toStdString() + " on channel " +
                    channel.toStdString()) {}

}  // namespace wendlemark

/*
 * Turns the schedule kind into its name and the optional interval into a number; an empty QVariant
 * is what QML reads as undefined.
 */
#include "ui/bridge/shared/pairing_value.h"

#include <string_view>

namespace wendlemark {

QString PairingValue::scheduleKind() const {
    const std::string_view kind = toName(pairing_.scheduleKind);
    return QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size()));
}

QVariant PairingValue::intervalMinutes() const {
    if (!pairing_.intervalMinutes)
        return {};
    return static_cast<double>(*pairing_.intervalMinutes);
}

}  // namespace wendlemark

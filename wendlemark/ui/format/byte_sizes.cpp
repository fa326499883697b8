#include "ui/format/byte_sizes.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "util/errors.h"

namespace wendlemark {

namespace {

struct Unit {
    std::string_view name;
    double multiplier;
};

constexpr std::array<Unit, 7> kUnits = {{
    {"b", 1.0},
    {"kb", 1e3},
    {"mb", 1e6},
    {"gb", 1e9},
    {"kib", 1024.0},
    {"mib", 1048576.0},
    {"gib", 1073741824.0},
}};

// 2^63: the first value an int64 cannot hold, exactly representable.
constexpr double kFirstUnrepresentable = 9223372036854775808.0;

QString decimal(double value, const char* unit) {
    std::array<char, 64> buffer{};
    // Fixed notation with the fewest digits that read back as the same
    // double (never an exponent, also for thousands of GB).
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed);
    std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
    if (text.find('.') == std::string::npos)
        text += ".0";
    return QString::fromStdString(text) + QLatin1String(unit);
}

[[noreturn]] void refuse() {
    throw FormatError(std::string(byte_size_messages::kNotAByteSize));
}

}  // namespace

QString formatByteSize(std::optional<std::int64_t> bytes) {
    if (!bytes)
        return {};
    const std::int64_t b = *bytes;
    if (b < 1000)
        return QString::number(b);
    if (b < 1000000)
        return decimal(static_cast<double>(b) / 1e3, " KB");
    if (b < 1000000000)
        return decimal(static_cast<double>(b) / 1e6, " MB");
    return decimal(static_cast<double>(b) / 1e9, " GB");
}

std::optional<std::int64_t> parseByteSize(const QString& text) {
    // ^([0-9]+(?:\.[0-9]+)?)\s*(b|kb|mb|gb|kib|mib|gib)?$ on the trimmed,
    // lower-cased text, read by hand: a regular expression would cost more
    // than all the rest of a parse.
    const QString input = text.trimmed().toLower();
    if (input.isEmpty())
        return std::nullopt;
    qsizetype at = 0;
    auto digits = [&] {
        const qsizetype from = at;
        while (at < input.size() && input[at] >= u'0' && input[at] <= u'9')
            ++at;
        return at > from;
    };
    if (!digits())
        refuse();
    if (at < input.size() && input[at] == u'.') {
        ++at;
        if (!digits())
            refuse();
    }
    const std::string number = input.left(at).toStdString();
    while (at < input.size() && input[at].isSpace())
        ++at;
    const QString unit = input.mid(at);
    double multiplier = unit.isEmpty() ? 1.0 : 0.0;
    for (const Unit& u : kUnits) {
        if (unit == QLatin1String(u.name.data(), static_cast<qsizetype>(u.name.size())))
            multiplier = u.multiplier;
    }
    if (multiplier == 0.0)
        refuse();
    double value = 0.0;
    // from_chars reads any digit count: a 30-digit text gives its nearest
    // double, which the range check below refuses.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size())
        refuse();
    const double bytes = std::round(value * multiplier);
    if (!(bytes < kFirstUnrepresentable))
        refuse();
    return static_cast<std::int64_t>(bytes);
}

QString ByteSizes::format(const QVariant& bytes) const {
    if (!bytes.isValid() || bytes.isNull())
        return {};
    return formatByteSize(static_cast<std::int64_t>(bytes.toDouble()));
}

QVariantMap ByteSizes::parse(const QString& text) const {
    try {
        const std::optional<std::int64_t> bytes = parseByteSize(text);  // throw FormatError
        return {
            {QStringLiteral("ok"), true},
            {QStringLiteral("value"), bytes ? QVariant(static_cast<double>(*bytes)) : QVariant()},
            {QStringLiteral("error"), QString()}};
    } catch (const FormatError& e) {
        return {{QStringLiteral("ok"), false},
                {QStringLiteral("value"), QVariant()},
                {QStringLiteral("error"), QString::fromStdString(e.message())}};
    }
}

}  // namespace wendlemark

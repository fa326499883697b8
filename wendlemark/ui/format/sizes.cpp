#include "ui/format/sizes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "util/errors.h"

namespace wendlemark {

namespace {

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = kKiB * 1024;
constexpr std::int64_t kGiB = kMiB * 1024;

// value / divisor with `digits` decimals, ties away from zero, in integers:
// printf would round the binary double and send 1.25 to 1.2.
QString fixedPoint(std::int64_t value, std::int64_t divisor, int digits) {
    std::int64_t scale = 1;
    for (int i = 0; i < digits; ++i)
        scale *= 10;
    const std::int64_t whole = value / divisor;
    const std::int64_t rest = value % divisor;  // rest * scale * 2 stays far below 2^63
    const std::int64_t units = whole * scale + (2 * rest * scale + divisor) / (2 * divisor);
    QString text = QString::number(units / scale);
    if (digits > 0)
        text += u'.' + QString::number(units % scale).rightJustified(digits, u'0');
    return text;
}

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

QString decimal(double value, std::string_view unit) {
    std::array<char, 64> buffer{};
    // Fixed notation with the fewest digits that read back as the same
    // double (never an exponent, also for thousands of GB).
    char* const first = buffer.data();
    char* const last = first + buffer.size() - 8;  // room for ".0" and the unit
    auto [end, error] = std::to_chars(first, last, value, std::chars_format::fixed);
    if (error != std::errc())
        return {};
    if (std::find(first, end, '.') == end) {
        *end++ = '.';
        *end++ = '0';
    }
    end = std::copy(unit.begin(), unit.end(), end);
    return QString::fromLatin1(first, end - first);
}

[[noreturn]] void refuse() {
    throw FormatError(std::string(byte_size_messages::kNotAByteSize));
}

}  // namespace

QString roundedByteSize(std::int64_t bytes) {
    if (bytes < kKiB)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < kMiB)
        return fixedPoint(bytes, kKiB, 1) + QStringLiteral(" KB");
    if (bytes < kGiB)
        return fixedPoint(bytes, kMiB, 1) + QStringLiteral(" MB");
    return fixedPoint(bytes, kGiB, 2) + QStringLiteral(" GB");
}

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
    // ^([0-9]+(?:\.[0-9]+)?)\s*(b|kb|mb|gb|kib|mib|gib)?$ on the trimmed
    // text, any case, read by hand over a view: no copy of the text is made.
    const QStringView input = QStringView(text).trimmed();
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
    // ASCII digits and a point only, so each UTF-16 unit is one char.
    std::array<char, 64> number{};
    if (at > static_cast<qsizetype>(number.size()))
        refuse();  // far beyond 2^63 bytes in any unit
    for (qsizetype i = 0; i < at; ++i)
        number[static_cast<std::size_t>(i)] = static_cast<char>(input[i].unicode());
    const qsizetype numberEnd = at;
    while (at < input.size() && input[at].isSpace())
        ++at;
    const QStringView unit = input.mid(at);
    double multiplier = unit.isEmpty() ? 1.0 : 0.0;
    for (const Unit& u : kUnits) {
        if (unit.compare(QLatin1String(u.name.data(), static_cast<qsizetype>(u.name.size())),
                         Qt::CaseInsensitive) == 0)
            multiplier = u.multiplier;
    }
    if (multiplier == 0.0)
        refuse();
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + numberEnd, value);
    if (error != std::errc() || end != number.data() + numberEnd)
        refuse();
    const double bytes = std::round(value * multiplier);
    if (!(bytes < kFirstUnrepresentable))
        refuse();
    return static_cast<std::int64_t>(bytes);
}

}  // namespace wendlemark

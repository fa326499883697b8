/*
 * Builds SFTP requests in one growing byte string and reads reply fields back through a cursor,
 * with integers big-endian and strings prefixed by a 32-bit length. A packet starts with a blank
 * header, gains its fields in call order, and finish() fills in length and id last. The reader
 * moves forward only, so callers must ask for fields in wire order.
 */
#include "sftp/sftp_packet.h"

#include "util/errors.h"

namespace wendlemark {
namespace {

void putU32(char* p, std::uint32_t v) {
    p[0] = static_cast<char>(v >> 24);
    p[1] = static_cast<char>(v >> 16);
    p[2] = static_cast<char>(v >> 8);
    p[3] = static_cast<char>(v);
}

}  // namespace

std::string sftp_protocol::statusName(std::uint32_t code) {
    switch (code) {
        case 0:
            return "Success";
        case 1:
            return "End of file";
        case 2:
            return "No such file";
        case 3:
            return "Permission denied";
        case 4:
            return "Failure";
        case 5:
            return "Bad message";
        case 6:
            return "No connection";
        case 7:
            return "Connection lost";
        case 8:
            return "Operation unsupported";
        case 11:
            return "File already exists";
        default:
            return "Status " + std::to_string(code);
    }
}

// The file-type bits of the permissions, as POSIX and the protocol draft define them.
namespace {
constexpr std::uint32_t kTypeMask = 0170000;
constexpr std::uint32_t kTypeDirectory = 0040000;
constexpr std::uint32_t kTypeRegular = 0100000;
}  // namespace

bool SftpAttributes::isDirectory() const noexcept {
    // The whole masked value is compared, since type codes share bits: a socket, 0140000, contains
    // both the directory and the regular-file bit. Without reported permissions both tests answer
    // false.
    return permissions && (*permissions & kTypeMask) == kTypeDirectory;
}

bool SftpAttributes::isRegularFile() const noexcept {
    return permissions && (*permissions & kTypeMask) == kTypeRegular;
}

SftpPacket::SftpPacket(std::uint8_t type) : type_(type) {
    buffer_.reserve(64);
    buffer_.assign(9, '\0');  // length, type, id
    buffer_[4] = static_cast<char>(type);
}

SftpPacket& SftpPacket::u32(std::uint32_t v) {
    char b[4];
    putU32(b, v);
    buffer_.append(b, 4);
    return *this;
}

SftpPacket& SftpPacket::u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v >> 32));
    return u32(static_cast<std::uint32_t>(v));
}

SftpPacket& SftpPacket::str(std::string_view s) {
    u32(static_cast<std::uint32_t>(s.size()));
    buffer_.append(s);
    return *this;
}

char* SftpPacket::reserveData(std::size_t capacity) {
    // Offsets are kept rather than pointers, because growing the buffer may move it. For the same
    // reason the returned pointer holds only until the next append.
    dataLengthAt_ = buffer_.size();
    u32(0);
    dataStart_ = buffer_.size();
    buffer_.resize(dataStart_ + capacity);
    return buffer_.data() + dataStart_;
}

void SftpPacket::shrinkData(std::size_t used) {
    // Cuts the unused tail, which finish() would otherwise count: with 100 bytes reserved and 40
    // used, 40 stay and 40 replaces the zero length.
    buffer_.resize(dataStart_ + used);
    putU32(buffer_.data() + dataLengthAt_, static_cast<std::uint32_t>(used));
}

std::string SftpPacket::finish(std::uint32_t id) && {
    // The length leaves out its own four bytes: a packet with a single u32 field is 13 bytes long
    // and announces 9.
    putU32(buffer_.data(), static_cast<std::uint32_t>(buffer_.size() - 4));
    putU32(buffer_.data() + 5, id);
    return std::move(buffer_);
}

std::string_view SftpReader::take(std::size_t n) {
    // pos_ never passes the end, so this subtraction cannot wrap, whereas pos_ + n could for a
    // huge announced length.
    if (n > data_.size() - pos_)
        throw SocketError("Malformed SFTP reply (truncated field)");
    const std::string_view out = data_.substr(pos_, n);
    pos_ += n;
    return out;
}

std::uint8_t SftpReader::u8() {
    return static_cast<std::uint8_t>(take(1)[0]);
}

std::uint32_t SftpReader::u32() {
    const auto* p = reinterpret_cast<const unsigned char*>(take(4).data());
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::uint64_t SftpReader::u64() {
    // Read in its own statement because the operands of | have no fixed evaluation order.
    const std::uint64_t high = u32();
    return (high << 32) | u32();
}

std::string_view SftpReader::str() {
    // The view points into the reply's bytes and must not outlive them.
    return take(u32());
}

SftpAttributes SftpReader::attributes() {
    SftpAttributes a;
    const std::uint32_t flags = u32();
    if (flags & sftp_protocol::kAttrSize)
        a.size = u64();
    if (flags & sftp_protocol::kAttrUidGid) {
        // Fields carry no tags, so unwanted ones must still be consumed to keep later ones
        // aligned.
        u32();
        u32();
    }
    if (flags & sftp_protocol::kAttrPermissions)
        a.permissions = u32();
    if (flags & sftp_protocol::kAttrAccessModTime) {
        u32();  // access time
        a.modifiedSeconds = u32();
    }
    if (flags & sftp_protocol::kAttrExtended) {
        const std::uint32_t count = u32();
        // A bogus count ends in take() throwing, as each pair consumes at least eight bytes.
        for (std::uint32_t i = 0; i < count; ++i) {
            str();
            str();
        }
    }
    return a;
}

}  // namespace wendlemark

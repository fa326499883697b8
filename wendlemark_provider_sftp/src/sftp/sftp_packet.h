// Encoding and decoding of SFTP version 3 messages (draft-ietf-secsh-filexfer-02),
// the version OpenSSH speaks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wendlemark {

namespace sftp_protocol {
inline constexpr std::uint32_t kVersion = 3;

inline constexpr std::uint8_t kInit = 1;
inline constexpr std::uint8_t kVersionReply = 2;
inline constexpr std::uint8_t kOpen = 3;
inline constexpr std::uint8_t kClose = 4;
inline constexpr std::uint8_t kRead = 5;
inline constexpr std::uint8_t kWrite = 6;
inline constexpr std::uint8_t kLstat = 7;
inline constexpr std::uint8_t kFstat = 8;
inline constexpr std::uint8_t kOpendir = 11;
inline constexpr std::uint8_t kReaddir = 12;
inline constexpr std::uint8_t kRemove = 13;
inline constexpr std::uint8_t kMkdir = 14;
inline constexpr std::uint8_t kStat = 17;
inline constexpr std::uint8_t kRename = 18;
inline constexpr std::uint8_t kStatus = 101;
inline constexpr std::uint8_t kHandle = 102;
inline constexpr std::uint8_t kData = 103;
inline constexpr std::uint8_t kName = 104;
inline constexpr std::uint8_t kAttrs = 105;
inline constexpr std::uint8_t kExtended = 200;
inline constexpr std::uint8_t kExtendedReply = 201;

inline constexpr std::uint32_t kStatusOk = 0;
inline constexpr std::uint32_t kStatusEof = 1;
inline constexpr std::uint32_t kStatusNoSuchFile = 2;
inline constexpr std::uint32_t kStatusPermissionDenied = 3;
inline constexpr std::uint32_t kStatusFailure = 4;
inline constexpr std::uint32_t kStatusOpUnsupported = 8;
inline constexpr std::uint32_t kStatusFileAlreadyExists = 11;

inline constexpr std::uint32_t kOpenRead = 0x01;
inline constexpr std::uint32_t kOpenWrite = 0x02;
inline constexpr std::uint32_t kOpenCreate = 0x08;
inline constexpr std::uint32_t kOpenTruncate = 0x10;

inline constexpr std::uint32_t kAttrSize = 0x01;
inline constexpr std::uint32_t kAttrUidGid = 0x02;
inline constexpr std::uint32_t kAttrPermissions = 0x04;
inline constexpr std::uint32_t kAttrAccessModTime = 0x08;
inline constexpr std::uint32_t kAttrExtended = 0x80000000u;

inline constexpr std::string_view kPosixRename = "posix-rename@openssh.com";

// Replies longer than this are taken for a corrupt stream.
inline constexpr std::uint32_t kMaxReplyLength = 16u << 20;

// The text of a status code when the server sends none.
std::string statusName(std::uint32_t code);
}  // namespace sftp_protocol

// The attributes a server reports; each may be absent.
struct SftpAttributes {
    std::optional<std::uint64_t> size;
    std::optional<std::uint32_t> permissions;
    std::optional<std::uint32_t> modifiedSeconds;

    bool isDirectory() const noexcept;
    bool isRegularFile() const noexcept;
};

// Builds one request: length, type, request id, then the fields.
class SftpPacket {
public:
    explicit SftpPacket(std::uint8_t type);

    SftpPacket& u32(std::uint32_t v);
    SftpPacket& u64(std::uint64_t v);
    SftpPacket& str(std::string_view s);
    // Appends the length of the data to come and makes room for it; returns a
    // pointer to fill (the caller then calls shrinkData with what it wrote).
    char* reserveData(std::size_t capacity);
    void shrinkData(std::size_t used);

    std::uint8_t type() const noexcept { return type_; }
    std::size_t size() const noexcept { return buffer_.size(); }
    // The framed message with its request id.
    std::string finish(std::uint32_t id) &&;

private:
    std::uint8_t type_;
    std::string buffer_;
    std::size_t dataLengthAt_ = 0;
    std::size_t dataStart_ = 0;
};

// Reads the fields of one reply. Throws SocketError on a truncated reply.
class SftpReader {
public:
    explicit SftpReader(std::string_view data) : data_(data) {}

    std::uint8_t u8();
    std::uint32_t u32();
    std::uint64_t u64();
    std::string_view str();
    SftpAttributes attributes();
    bool atEnd() const noexcept { return pos_ >= data_.size(); }

private:
    std::string_view take(std::size_t n);
    std::string_view data_;
    std::size_t pos_ = 0;
};

}  // namespace wendlemark

#include "sftp/ssh_private_key.h"

#include <array>
#include <cstdint>
#include <utility>

#include "sftp/sftp_errors.h"
#include "util/base64.h"
#include "util/errors.h"
#include "util/text.h"

namespace wendlemark {
namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kDashes = "-----";
constexpr std::array<std::string_view, 3> kSupportedLabels = {"OPENSSH PRIVATE KEY",
                                                              "RSA PRIVATE KEY", "EC PRIVATE KEY"};

// Calls fn(line) for each line of the text, without line ends.
template <typename Fn>
void forEachLine(std::string_view text, Fn fn) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (!fn(trimmed(text.substr(start, end - start), blanks::kXml)))
            return;
        start = end + 1;
    }
}

// Pasted keys often carry Windows line ends or surrounding blanks.
std::string cleanedKeyText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 1);
    for (char c : text) {
        if (c != '\r')
            out.push_back(c);
    }
    const std::size_t first = out.find_first_not_of(" \t\n");
    if (first == std::string::npos)
        return {};
    const std::size_t last = out.find_last_not_of(" \t\n");
    out = out.substr(first, last - first + 1);
    out.push_back('\n');
    return out;
}

}  // namespace

std::string SshPrivateKey::pemLabel(std::string_view text) {
    std::string label;
    forEachLine(text, [&](std::string_view line) {
        if (line.size() >= kBegin.size() + kDashes.size() &&
            line.substr(0, kBegin.size()) == kBegin &&
            line.substr(line.size() - kDashes.size()) == kDashes) {
            label = std::string(
                trimmed(line.substr(kBegin.size(), line.size() - kBegin.size() - kDashes.size()),
                        blanks::kXml));
            return false;
        }
        return true;
    });
    return label;
}

bool SshPrivateKey::isSupportedLabel(std::string_view label) {
    for (std::string_view supported : kSupportedLabels) {
        if (label == supported)
            return true;
    }
    return false;
}

bool SshPrivateKey::looksEncrypted(std::string_view text) {
    const std::string label = pemLabel(text);
    if (label == "OPENSSH PRIVATE KEY") {
        // "openssh-key-v1\0", then the cipher name as an SSH string.
        const std::size_t begin = text.find(kDashes, text.find(kBegin) + kBegin.size());
        const std::size_t bodyStart = text.find('\n', begin);
        if (bodyStart == std::string_view::npos)
            return false;
        const std::string head = *base64Decode(text.substr(bodyStart), Base64Alphabet::standard,
                                               {.lenient = true, .maxBytes = 64});
        constexpr std::string_view kMagic{"openssh-key-v1\0", 15};
        if (head.size() < kMagic.size() + 4 || head.compare(0, kMagic.size(), kMagic) != 0) {
            return false;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(head.data() + kMagic.size());
        const std::uint32_t len = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                  (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
        const std::size_t nameStart = kMagic.size() + 4;
        if (len == 0 || nameStart + len > head.size())
            return true;
        return head.compare(nameStart, len, "none") != 0;
    }
    bool encrypted = false;
    forEachLine(text, [&](std::string_view line) {
        if (line.substr(0, 10) == "Proc-Type:" &&
            line.find("ENCRYPTED") != std::string_view::npos) {
            encrypted = true;
            return false;
        }
        return true;
    });
    return encrypted || label == "ENCRYPTED PRIVATE KEY";
}

SshPrivateKey SshPrivateKey::decode(const std::string& text,
                                    const std::optional<std::string>& passphrase) {
    const std::string label = pemLabel(text);
    if (!label.empty() && !isSupportedLabel(label)) {
        throw UnsupportedError(std::string(sftp_error_markers::kUnsupportedKeyType) + label);
    }
    const std::string cleaned = cleanedKeyText(text);
    const bool encrypted = looksEncrypted(cleaned);
    if (encrypted && !passphrase) {
        throw SshAuthError("The private key is encrypted and needs its passphrase");
    }
    ssh_key key = nullptr;
    // Never a null passphrase: OpenSSL would then ask for one on the terminal.
    const int rc = ssh_pki_import_privkey_base64(
        cleaned.c_str(), passphrase ? passphrase->c_str() : "", nullptr, nullptr, &key);
    if (rc != SSH_OK || key == nullptr) {
        if (key != nullptr)
            ssh_key_free(key);
        if (label.empty()) {
            throw SshAuthError("The private key is not a key text (no \"-----BEGIN\" line)");
        }
        if (encrypted)
            throw SshAuthError("The private key cannot be decrypted: wrong passphrase");
        throw SshAuthError("The private key cannot be decoded");
    }
    return SshPrivateKey(key);
}

SshPrivateKey::SshPrivateKey(SshPrivateKey&& other) noexcept
    : key_(std::exchange(other.key_, nullptr)) {}

SshPrivateKey& SshPrivateKey::operator=(SshPrivateKey&& other) noexcept {
    if (this != &other) {
        if (key_ != nullptr)
            ssh_key_free(key_);
        key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
}

SshPrivateKey::~SshPrivateKey() {
    if (key_ != nullptr)
        ssh_key_free(key_);
}

}  // namespace wendlemark

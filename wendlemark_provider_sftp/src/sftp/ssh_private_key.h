// A private key pasted into an account: the OpenSSH private-key format or the
// PEM encoding of an RSA or EC key, plain or encrypted.
#pragma once

#include <libssh/libssh.h>

#include <optional>
#include <string>
#include <string_view>

namespace wendlemark {

class SshPrivateKey {
public:
    // Throws UnsupportedError "Unsupported key type: <label>" for a PEM block of
    // another type (libssh would also take PKCS#8 keys, which the account form
    // does not offer), and SshAuthError when the key cannot be decoded or
    // decrypted with the passphrase.
    static SshPrivateKey decode(const std::string& text,
                                const std::optional<std::string>& passphrase);

    SshPrivateKey(SshPrivateKey&& other) noexcept;
    SshPrivateKey& operator=(SshPrivateKey&& other) noexcept;
    SshPrivateKey(const SshPrivateKey&) = delete;
    SshPrivateKey& operator=(const SshPrivateKey&) = delete;
    ~SshPrivateKey();

    ssh_key key() const noexcept { return key_; }

    // The label of the first "-----BEGIN <label>-----" line; empty when the
    // text has none.
    static std::string pemLabel(std::string_view text);
    static bool isSupportedLabel(std::string_view label);
    // Whether the key text says it is encrypted (PEM headers, or the cipher
    // named inside an OpenSSH key).
    static bool looksEncrypted(std::string_view text);

private:
    explicit SshPrivateKey(ssh_key key) : key_(key) {}
    ssh_key key_;
};

}  // namespace wendlemark

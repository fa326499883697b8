#include "sftp/ssh_private_key.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libssh/libssh.h>

#include "sftp/sftp_errors.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using ::testing::HasSubstr;

std::string generatedKey(const char* passphrase) {
    ssh_key key = nullptr;
    EXPECT_EQ(ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key), SSH_OK);
    char* text = nullptr;
    EXPECT_EQ(ssh_pki_export_privkey_base64(key, passphrase, nullptr, nullptr, &text), SSH_OK);
    std::string out = text;
    ssh_string_free_char(text);
    ssh_key_free(key);
    return out;
}

std::string withCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\r\n";
        else
            out.push_back(c);
    }
    return out;
}

TEST(SshPrivateKeyTest, ReadsTheLabelOfTheFirstBlock) {
    struct Case {
        std::string text, label;
        bool supported;
    };
    const Case cases[] = {
        {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl\n-----END OPENSSH PRIVATE KEY-----\n",
         "OPENSSH PRIVATE KEY", true},
        {"-----BEGIN RSA PRIVATE KEY-----\nMIIE\n", "RSA PRIVATE KEY", true},
        {"-----BEGIN EC PRIVATE KEY-----\nMHcC\n", "EC PRIVATE KEY", true},
        {"  \r\n\t-----BEGIN RSA PRIVATE KEY-----  \r\nMIIE\r\n", "RSA PRIVATE KEY", true},
        {"-----BEGIN PRIVATE KEY-----\nMIIE\n", "PRIVATE KEY", false},
        {"-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIIF\n", "ENCRYPTED PRIVATE KEY", false},
        {"-----BEGIN DSA PRIVATE KEY-----\nMIIB\n", "DSA PRIVATE KEY", false},
        {"-----BEGIN OPENSSH PRIVATE KEY-----\n-----BEGIN RSA PRIVATE KEY-----\n",
         "OPENSSH PRIVATE KEY", true},
        {"ssh-ed25519 AAAAC3Nza... a public key", "", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SshPrivateKey::pemLabel(c.text), c.label);
        EXPECT_EQ(SshPrivateKey::isSupportedLabel(c.label), c.supported);
    }
}

TEST(SshPrivateKeyTest, RefusesOtherBlockTypesWithTheirLabel) {
    for (const std::string label : {"PRIVATE KEY", "ENCRYPTED PRIVATE KEY", "DSA PRIVATE KEY"}) {
        const std::string text = "-----BEGIN " + label +
                                 "-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END " + label +
                                 "-----\n";
        try {
            SshPrivateKey::decode(text, std::nullopt);
            FAIL() << label << " was accepted";
        } catch (const UnsupportedError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Unsupported operation: Unsupported key type: " + label);
        }
    }
}

TEST(SshPrivateKeyTest, DecodesOpenSshKeysWithTheirPassphrase) {
    const std::string plain = generatedKey(nullptr);
    EXPECT_FALSE(SshPrivateKey::looksEncrypted(plain));
    EXPECT_NE(SshPrivateKey::decode(plain, std::nullopt).key(), nullptr);
    EXPECT_NE(SshPrivateKey::decode(withCrLf(plain), std::nullopt).key(), nullptr);
    // A passphrase given for a plain key does no harm.
    EXPECT_NE(SshPrivateKey::decode("\n  " + plain + "\n\n", "unused").key(), nullptr);

    const std::string encrypted = generatedKey("secret words");
    EXPECT_TRUE(SshPrivateKey::looksEncrypted(encrypted));
    EXPECT_NE(SshPrivateKey::decode(encrypted, "secret words").key(), nullptr);
    try {
        SshPrivateKey::decode(encrypted, "other words");
        FAIL() << "decrypted with a wrong passphrase";
    } catch (const SshAuthError& e) {
        EXPECT_THAT(e.what(), HasSubstr("wrong passphrase"));
    }
    try {
        SshPrivateKey::decode(encrypted, std::nullopt);
        FAIL() << "decrypted without a passphrase";
    } catch (const SshAuthError& e) {
        EXPECT_THAT(e.what(), HasSubstr("needs its passphrase"));
    }
}

TEST(SshPrivateKeyTest, DamagedOrMissingKeyTextFailsAsAnAuthenticationError) {
    EXPECT_THROW(SshPrivateKey::decode("-----BEGIN OPENSSH PRIVATE KEY-----\nbm9uc2Vuc2U=\n"
                                       "-----END OPENSSH PRIVATE KEY-----\n",
                                       std::nullopt),
                 SshAuthError);
    try {
        SshPrivateKey::decode("/home/me/.ssh/id_ed25519", std::nullopt);
        FAIL() << "a path was taken for a key";
    } catch (const SshAuthError& e) {
        EXPECT_THAT(e.what(), HasSubstr("not a key text"));
    }
    EXPECT_TRUE(
        SshPrivateKey::looksEncrypted("-----BEGIN RSA PRIVATE KEY-----\n"
                                      "Proc-Type: 4,ENCRYPTED\n"
                                      "DEK-Info: AES-128-CBC,0011\n\nMIIE\n"));
}

}  // namespace
}  // namespace wendlemark

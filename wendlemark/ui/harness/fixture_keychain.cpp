/*
 * Lets a test inspect and steer the world's in-memory keychain by account id. Ids become item keys
 * through SecretsStore::itemKey, and no state is kept here.
 */
#include "ui/harness/fixture_keychain.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/memory_secrets_backend.h"
#include "data/secrets.h"
#include "ui/harness/fixture_world.h"

namespace wendlemark {

FixtureKeychain::FixtureKeychain(FixtureWorld& world) : world_(world) {}

bool FixtureKeychain::keychainHolds(const QString& accountId) const {
    return world_.keychain().item(SecretsStore::itemKey(accountId.toStdString())).has_value();
}

QString FixtureKeychain::keychainDigest(const QString& accountId) const {
    const std::optional<std::string> item =
        world_.keychain().item(SecretsStore::itemKey(accountId.toStdString()));
    if (!item)
        return {};
    // The hex SHA-256 lets a test tell whether an item changed without handling the secret itself.
    // A missing item gives an empty string, while an item stored empty still gives 64 digits.
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(*item), QCryptographicHash::Sha256)
            .toHex());
}

void FixtureKeychain::setKeychainFails(bool fails) {
    world_.keychain().setFailure(
        fails ? std::optional<KeychainError>(KeychainError(5, "No keychain service"))
              : std::nullopt);
}

void FixtureKeychain::holdKeychainReads(bool held) {
    world_.keychain().holdReads(held);
}

bool FixtureKeychain::keychainReadHeld(const QString& accountId) const {
    // Held reads are listed by item key, so the account id has to be converted before the search.
    const std::vector<std::string> held = world_.keychain().heldReads();
    return std::find(held.begin(), held.end(), SecretsStore::itemKey(accountId.toStdString())) !=
           held.end();
}

}  // namespace wendlemark

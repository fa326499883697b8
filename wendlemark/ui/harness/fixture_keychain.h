// The fixture's keychain (an in-memory one): what it holds, and a keychain
// that fails or asks to be unlocked first. Its items go with the rest of
// the stored data (FixtureStorage::reset).
//
// Main thread only.
#pragma once

#include <QString>

namespace wendlemark {

class FixtureWorld;

class FixtureKeychain {
public:
    explicit FixtureKeychain(FixtureWorld& world);

    // Whether the keychain holds the item of that account.
    bool keychainHolds(const QString& accountId) const;
    // The SHA-256 (hex) of an account's keychain item, "" when there is none:
    // tells a rewrite apart without the item's text reaching the test.
    QString keychainDigest(const QString& accountId) const;
    // While on, every keychain operation fails as an unreachable keychain
    // does (reset() does not turn it off).
    void setKeychainFails(bool fails);
    // While on, keychain reads wait, as for a keychain that asks to be
    // unlocked first; turning it off (and reset()) answers them in turn.
    void holdKeychainReads(bool held);
    // Whether a read of that account's item waits.
    bool keychainReadHeld(const QString& accountId) const;

private:
    FixtureWorld& world_;
};

}  // namespace wendlemark

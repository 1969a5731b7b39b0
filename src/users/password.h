#pragma once
// Stored passwords (desktop_app_users.login_passwd). A password is stored as
// the libsodium crypto_pwhash_str text: Argon2id with a random salt of its
// own, salt, limits and hash in one text of 97 characters. An empty stored
// value means the account has no password. A value written before hashing
// was introduced holds the password itself; it still verifies, and the login
// then rewrites it in hashed form.
#include <QString>

// Argon2id limits: 2 passes over 19 MiB.
inline constexpr unsigned long long kPasswordOpsLimit = 2;
inline constexpr size_t kPasswordMemLimit = 19u * 1024u * 1024u;

// The stored form of a password (never of an empty one: that is stored as
// the empty text). Throws EKorvaneError when the hash cannot be made.
QString HashPassword(const QString &password);
// True when the stored value is in the hashed form.
bool IsPasswordHash(const QString &stored);
// True when the typed text is the password the stored value stands for: an
// empty stored value accepts only an empty field; an older plain value is
// compared in constant time.
bool VerifyPassword(const QString &typed, const QString &stored);

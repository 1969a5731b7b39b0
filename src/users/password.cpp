/*
 * Turns passwords into libsodium's Argon2id string form and checks typed text against a stored
 * value, which may be empty, an older plain value, or such a hash. VerifyPassword picks its path
 * by the "$argon2" prefix that IsPasswordHash tests. Both hashing and hash verification first make
 * sure libsodium is initialised.
 */
#include "users/password.h"

#include <sodium.h>

#include "data/sqlerror.h"

namespace {
const QString kHashFailed = QStringLiteral("无法生成密码散列");
const char kHashPrefix[] = "$argon2";

void EnsureSodium() {
  // Idempotent and thread-safe; negative only when the library is unusable.
  if (sodium_init() < 0) throw EKorvaneError(kHashFailed);
}

// Equal-length digests let the plain comparison take the same time whatever
// the texts are.
bool ConstantTimeEquals(const QByteArray &a, const QByteArray &b) {
  // Both texts are reduced to unkeyed digests of one fixed size, so the byte comparison below
  // never depends on the two input lengths.
  unsigned char da[crypto_generichash_BYTES];
  unsigned char db[crypto_generichash_BYTES];
  crypto_generichash(da, sizeof da, reinterpret_cast<const unsigned char *>(a.constData()),
                     size_t(a.size()), nullptr, 0);
  crypto_generichash(db, sizeof db, reinterpret_cast<const unsigned char *>(b.constData()),
                     size_t(b.size()), nullptr, 0);
  return sodium_memcmp(da, db, sizeof da) == 0;
}
}  // namespace

QString HashPassword(const QString &password) {
  EnsureSodium();
  const QByteArray utf8 = password.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  // crypto_pwhash_str uses Argon2id (crypto_pwhash_ALG_DEFAULT).
  if (crypto_pwhash_str(out, utf8.constData(), size_t(utf8.size()), kPasswordOpsLimit,
                        kPasswordMemLimit) != 0)
    throw EKorvaneError(kHashFailed);
  // crypto_pwhash_str writes NUL-terminated ASCII, so Latin-1 decoding keeps every character
  // unchanged.
  return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString &stored) { return stored.startsWith(QLatin1String(kHashPrefix)); }

bool VerifyPassword(const QString &typed, const QString &stored) {
  // An empty field is refused for any non-empty stored value before any hashing is done.
  if (stored.isEmpty()) return typed.isEmpty();
  if (typed.isEmpty()) return false;
  const QByteArray typedUtf8 = typed.toUtf8();
  if (!IsPasswordHash(stored)) return ConstantTimeEquals(typedUtf8, stored.toUtf8());
  EnsureSodium();
  const QByteArray storedLatin1 = stored.toLatin1();
  return crypto_pwhash_str_verify(storedLatin1.constData(), typedUtf8.constData(),
                                  size_t(typedUtf8.size())) == 0;
}

#pragma once
// The Ed25519 keys of signed program updates (libsodium). The secret key
// signs an upload's manifest on the administrator's computer; every
// terminal checks that signature with the public key of its deployment
// settings before it unpacks anything.
//   public key: 32 bytes, written as 64 hex characters
//   secret key: 64 bytes (seed and public key), a file of 128 hex
//               characters readable by its owner only (mode 0600)
// The secret key never goes into the database or the run log.
#include <QByteArray>
#include <QString>

#include "data/sqlerror.h"

class EUpdateKeyError : public EKorvaneError {
 public:
  using EKorvaneError::EKorvaneError;
};

// Overwrites a secret's bytes when it goes out of scope, also when an
// exception passes: freed memory would otherwise keep the key. The array
// must not be shared, or data() would wipe a fresh copy.
class TSecretWipe {
 public:
  explicit TSecretWipe(QByteArray &bytes) : m_bytes(bytes) {}
  ~TSecretWipe();
  TSecretWipe(const TSecretWipe &) = delete;
  TSecretWipe &operator=(const TSecretWipe &) = delete;

 private:
  QByteArray &m_bytes;
};

// 32 bytes, or empty when the text is not 64 hex characters.
QByteArray ParseUpdatePublicKey(const QString &hex);

// Reads a secret key file; throws EUpdateKeyError when it cannot be read,
// is not 128 hex characters, or (outside Windows) others than its owner may
// read or write it.
QByteArray LoadUpdateSecretKey(const QString &path);

// Signs bytes with a 64-byte secret key: a 64-byte detached signature.
QByteArray SignUpdate(const QByteArray &message, const QByteArray &secretKey);
// True when signature is a valid signature of message under publicKey.
bool VerifyUpdate(const QByteArray &message, const QByteArray &signature,
                  const QByteArray &publicKey);

// A new key pair written into dir as "update-secret.key" (mode 0600) and
// "update-public.key"; neither file may exist yet. Returns the public key
// as hex. Throws EUpdateKeyError.
QString GenerateUpdateKeyFiles(const QString &dir);
inline const QString UpdateSecretKeyFileName = QStringLiteral("update-secret.key");
inline const QString UpdatePublicKeyFileName = QStringLiteral("update-public.key");

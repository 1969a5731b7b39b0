/*
 * Handles the update signing keys with libsodium. fromHex decodes the hex text for both
 * ParseUpdatePublicKey and LoadUpdateSecretKey, and GenerateUpdateKeyFiles calls writeNewFile once
 * for the secret file and once for the public one. Signing, verifying and key generation first run
 * initSodium, and the local buffers holding secret bytes are each paired with a TSecretWipe that
 * zeroes them when the scope ends, also when an exception passes.
 */
#include "data/updatekeys.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <cctype>

namespace {
const QString SodiumFailedText = QStringLiteral("无法初始化签名库");
const QString KeyUnreadableText = QStringLiteral("无法读取签名私钥文件 \"%1\": %2");
const QString KeyMalformedText = QStringLiteral("签名私钥文件 \"%1\" 不是128个十六进制字符");
const QString KeyOpenToOthersText =
    QStringLiteral("签名私钥文件 \"%1\" 允许其他用户访问，应为 0600");
const QString KeyExistsText = QStringLiteral("文件 \"%1\" 已存在，不会覆盖");
const QString KeyWriteText = QStringLiteral("无法写入文件 \"%1\": %2");

// sodium_init returns 1 when libsodium is already set up, so calling this before each use is
// harmless; only a negative result is a failure.
void initSodium() {
  if (sodium_init() < 0) throw EUpdateKeyError(SodiumFailedText);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Exactly 2 * size hex characters (surrounding white space allowed), else
// empty; decoded without intermediate copies of the text.
QByteArray fromHex(const QByteArray &text, qsizetype size) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  // For a public key the size is 32, so exactly 64 characters must remain after trimming; 63 or 65
  // give an empty result.
  if (end - begin != 2 * size) return {};
  for (qsizetype i = begin; i < end; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return {};
  QByteArray bytes(size, '\0');
  size_t decoded = 0;
  // The decoded count must equal size as well, so a partial decode never returns a short key.
  if (sodium_hex2bin(reinterpret_cast<unsigned char *>(bytes.data()), size_t(size),
                     text.constData() + begin, size_t(end - begin), nullptr, &decoded,
                     nullptr) != 0 ||
      decoded != size_t(size))
    return {};
  return bytes;
}

// Unbuffered, so no copy of the content stays in a buffer of QFile.
void writeNewFile(const QString &path, const QByteArray &content,
                  QFileDevice::Permissions permissions) {
  QFile file(path);
  // An existing file is refused here with its own message; NewOnly on the open below also refuses
  // one that appears between the two calls.
  if (file.exists()) throw EUpdateKeyError(KeyExistsText.arg(path));
  // Created with the final permissions: the secret is never readable by others.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, permissions))
    throw EUpdateKeyError(KeyWriteText.arg(path, file.errorString()));
  if (file.write(content) != content.size()) {
    const QString reason = file.errorString();
    // A partly written file is removed so that a second attempt is not stopped by the exists
    // check.
    file.remove();
    throw EUpdateKeyError(KeyWriteText.arg(path, reason));
  }
}
}  // namespace

TSecretWipe::~TSecretWipe() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }

QByteArray ParseUpdatePublicKey(const QString &hex) {
  return fromHex(hex.toLatin1(), crypto_sign_PUBLICKEYBYTES);
}

QByteArray LoadUpdateSecretKey(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
    throw EUpdateKeyError(KeyUnreadableText.arg(path, file.errorString()));
#ifndef Q_OS_WIN
  const auto openToOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOther;
  // Any group or other bit fails, for example mode 0640 fails on ReadGroup; only owner bits may be
  // set.
  if (file.permissions() & openToOthers) throw EUpdateKeyError(KeyOpenToOthersText.arg(path));
#endif
  // At most 256 bytes are read, room for the 128 hex characters with white space around them;
  // anything that trims to another length is rejected by fromHex.
  QByteArray hex(4 * crypto_sign_SECRETKEYBYTES, '\0');
  const TSecretWipe wipeHex(hex);
  const qint64 read = file.read(hex.data(), hex.size());
  if (read < 0) throw EUpdateKeyError(KeyUnreadableText.arg(path, file.errorString()));
  hex.truncate(read);  // shrinks in place: the wipe still covers what was read
  QByteArray key = fromHex(hex, crypto_sign_SECRETKEYBYTES);
  if (key.isEmpty()) throw EUpdateKeyError(KeyMalformedText.arg(path));
  return key;
}

QByteArray SignUpdate(const QByteArray &message, const QByteArray &secretKey) {
  initSodium();
  // crypto_sign_detached reads the key through the pointer without a length, so the size must be
  // right before the call.
  if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
    throw EUpdateKeyError(QStringLiteral("invalid secret key"));
  QByteArray signature(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char *>(message.constData()),
                       quint64(message.size()),
                       reinterpret_cast<const unsigned char *>(secretKey.constData()));
  return signature;
}

bool VerifyUpdate(const QByteArray &message, const QByteArray &signature,
                  const QByteArray &publicKey) {
  initSodium();
  // Wrong sizes give false instead of an exception, so a malformed signature or key reads as a
  // failed check.
  if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
    return false;
  return crypto_sign_verify_detached(
             reinterpret_cast<const unsigned char *>(signature.constData()),
             reinterpret_cast<const unsigned char *>(message.constData()), quint64(message.size()),
             reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

QString GenerateUpdateKeyFiles(const QString &dir) {
  initSodium();
  // The result is not checked; a folder that could not be made shows up as a write error below.
  QDir().mkpath(dir);
  const QDir folder(dir);
  const QString secretPath = folder.filePath(UpdateSecretKeyFileName);
  const QString publicPath = folder.filePath(UpdatePublicKeyFileName);
  // Both checked first: a pair is written whole or not at all, never a new
  // secret beside an old public key.
  for (const QString &path : {secretPath, publicPath})
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
      throw EUpdateKeyError(KeyExistsText.arg(path));

  QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
  QByteArray secretKey(crypto_sign_SECRETKEYBYTES, '\0');
  const TSecretWipe wipeSecret(secretKey);
  crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                      reinterpret_cast<unsigned char *>(secretKey.data()));
  // The hex text and its line end in one buffer of the final size, so no
  // reallocation leaves a copy behind.
  QByteArray secretHex(2 * secretKey.size() + 2, '\0');
  const TSecretWipe wipeHex(secretHex);
  sodium_bin2hex(secretHex.data(), size_t(secretHex.size()),
                 reinterpret_cast<const unsigned char *>(secretKey.constData()),
                 size_t(secretKey.size()));
  // 64 secret bytes give 128 hex characters at positions 0 to 127 and sodium's zero at 128; the
  // line end takes position 128 and the truncate drops position 129, leaving 129 bytes.
  secretHex[secretHex.size() - 2] = '\n';
  secretHex.truncate(secretHex.size() - 1);  // the terminating zero

  writeNewFile(secretPath, secretHex, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QByteArray publicHex = publicKey.toHex();
  try {
    writeNewFile(publicPath, publicHex + '\n',
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                     QFileDevice::ReadOther);
  } catch (...) {
    QFile::remove(secretPath);  // ours: a secret without its public key is no use
    throw;
  }
  return QString::fromLatin1(publicHex);
}

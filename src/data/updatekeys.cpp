#include "data/updatekeys.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <cctype>

namespace {
const QString SodiumFailedText = QStringLiteral("无法初始化签名库");
const QString KeyUnreadableText = QStringLiteral("无法读取签名私钥文件 \"%1\": %2");
const QString KeyMalformedText = QStringLiteral("签名私钥文件 \"%1\" 不是128个十六进制字符");
const QString KeyOpenToOthersText =
    QStringLiteral("签名私钥文件 \"%1\" 允许其他用户访问，应为 0600");
const QString KeyExistsText = QStringLiteral("文件 \"%1\" 已存在，不会覆盖");
const QString KeyWriteText = QStringLiteral("无法写入文件 \"%1\": %2");

void initSodium() {
  if (sodium_init() < 0) throw EUpdateKeyError(SodiumFailedText);
}

// Exactly 2 * size hex characters, else empty.
QByteArray fromHex(QByteArray text, qsizetype size) {
  text = text.trimmed();
  if (text.size() != 2 * size) return {};
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
  return QByteArray::fromHex(text);
}

void writeNewFile(const QString &path, const QByteArray &content,
                  QFileDevice::Permissions permissions) {
  QFile file(path);
  if (file.exists()) throw EUpdateKeyError(KeyExistsText.arg(path));
  // Created with the final permissions: the secret is never readable by others.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions) ||
      file.write(content) != content.size())
    throw EUpdateKeyError(KeyWriteText.arg(path, file.errorString()));
}
}  // namespace

QByteArray ParseUpdatePublicKey(const QString &hex) {
  return fromHex(hex.toLatin1(), crypto_sign_PUBLICKEYBYTES);
}

QByteArray LoadUpdateSecretKey(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EUpdateKeyError(KeyUnreadableText.arg(path, file.errorString()));
#ifndef Q_OS_WIN
  const auto openToOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOther;
  if (file.permissions() & openToOthers) throw EUpdateKeyError(KeyOpenToOthersText.arg(path));
#endif
  QByteArray key = fromHex(file.read(4 * crypto_sign_SECRETKEYBYTES), crypto_sign_SECRETKEYBYTES);
  if (key.isEmpty()) throw EUpdateKeyError(KeyMalformedText.arg(path));
  return key;
}

QByteArray SignUpdate(const QByteArray &message, const QByteArray &secretKey) {
  initSodium();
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
  if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
    return false;
  return crypto_sign_verify_detached(
             reinterpret_cast<const unsigned char *>(signature.constData()),
             reinterpret_cast<const unsigned char *>(message.constData()), quint64(message.size()),
             reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

QString GenerateUpdateKeyFiles(const QString &dir) {
  initSodium();
  QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
  QByteArray secretKey(crypto_sign_SECRETKEYBYTES, '\0');
  crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                      reinterpret_cast<unsigned char *>(secretKey.data()));
  QDir().mkpath(dir);
  const QDir folder(dir);
  QByteArray secretHex = secretKey.toHex() + '\n';
  writeNewFile(folder.filePath(UpdateSecretKeyFileName), secretHex,
               QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  sodium_memzero(secretKey.data(), size_t(secretKey.size()));
  sodium_memzero(secretHex.data(), size_t(secretHex.size()));
  const QByteArray publicHex = publicKey.toHex();
  writeNewFile(folder.filePath(UpdatePublicKeyFileName), publicHex + '\n',
               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                   QFileDevice::ReadOther);
  return QString::fromLatin1(publicHex);
}

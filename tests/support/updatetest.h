#pragma once
// Signed program uploads for the self-update tests: a key pair in a private
// folder and a program file stored in the application database under a
// chosen version, as the upload of that version would store it.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TUpdateFixture {
 public:
  TUpdateFixture();  // generates the key pair
  QByteArray SecretKey() const { return m_secret; }
  QString PublicKeyHex() const { return m_publicHex; }
  // Points the deployment settings (KORVANE_UPDATE_PUBKEY) at this key.
  void UsePublicKey() const;
  // Stores programBytes as the program file "korvane" under version.
  void StoreProgram(const QByteArray &programBytes, const QString &version) const;
  QString Folder() const { return m_dir.path(); }

 private:
  QTemporaryDir m_dir;
  QByteArray m_secret;
  QString m_publicHex;
};

// The running build's version text with another time stamp.
QString VersionWithStamp(const QString &stamp);

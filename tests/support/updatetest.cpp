/*
 * Keeps a generated update key pair in a temporary folder. UsePublicKey exports the public key's
 * hex text and reloads the settings, and StoreProgram stages bytes as a file and uploads it signed
 * with the secret key.
 */
#include "support/updatetest.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include "core/version.h"
#include "data/connectionsettings.h"
#include "data/selfupdate.h"
#include "data/updatekeys.h"

TUpdateFixture::TUpdateFixture() {
  const QString keys = m_dir.filePath(QStringLiteral("keys"));
  m_publicHex = GenerateUpdateKeyFiles(keys);
  m_secret = LoadUpdateSecretKey(keys + QLatin1Char('/') + UpdateSecretKeyFileName);
}

void TUpdateFixture::UsePublicKey() const {
  qputenv("KORVANE_UPDATE_PUBKEY", m_publicHex.toLatin1());
  TDeploymentSettings::Reload();
}

void TUpdateFixture::StoreProgram(const QByteArray &programBytes, const QString &version) const {
  const QString stage = m_dir.filePath(QStringLiteral("stage"));
  QDir().mkpath(stage);
  QFile program(stage + QStringLiteral("/korvane"));
  QVERIFY(program.open(QIODevice::WriteOnly | QIODevice::Truncate));
  program.write(programBytes);
  program.close();
  TSelfUpdate(program.fileName(), version, {}).UploadProgram(m_secret, {});
}

QString VersionWithStamp(const QString &stamp) {
  // Only the build's time stamp inside the version text is swapped; every other part of the
  // version stays as it is.
  return AppVersionText().replace(QString::fromLatin1(BuildTimeStamp), stamp);
}

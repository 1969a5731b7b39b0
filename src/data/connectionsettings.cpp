/*
 * Builds the deployment settings in layers: built-in defaults, then the ini file, then environment
 * variables, each overriding the one before. Load() reads everything afresh on each call.
 * Current() loads once under a mutex and returns the newest generation, and Reload() appends a new
 * generation without freeing older ones. WithWaitBounds() later copies a thread's connect and read
 * bounds into a connection's settings and derives its lock wait.
 */
#include "data/connectionsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/identity.h"

namespace {

// The design values: the application database on 3306 as "root", the ERP
// on 33066 as "qtxadm". Hosts and passwords are the deployment's to give.
TConnectionSettings defaults(const QString &component) {
  // Only the exact name AppDB gets the application values; any other name gets the ERP's port,
  // account and database.
  TConnectionSettings s;
  s.componentName = component;
  s.host = QStringLiteral("127.0.0.1");
  if (component == QLatin1String("AppDB")) {
    s.port = 3306;
    s.user = QStringLiteral("root");
    s.database = QStringLiteral("qtx_work");
  } else {
    s.port = 33066;
    s.user = QStringLiteral("qtxadm");
    s.database = QStringLiteral("newcrm");
  }
  return s;
}

QString settingsFile() {
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/korvane.ini");
  // The path beside the program is used only when an application object exists and the file is
  // there; otherwise the data folder is tried, and an empty result means no file.
  if (QCoreApplication::instance() && QFileInfo::exists(beside)) return beside;
  const QString inData = DataFolder() + QStringLiteral("korvane.ini");
  return QFileInfo::exists(inData) ? inData : QString();
}

void readIni(QSettings &ini, const QString &section, TConnectionSettings &s) {
  ini.beginGroup(section);
  // Each key falls back to the value already in s, so a missing key keeps the default or the
  // earlier layer.
  s.host = ini.value(QStringLiteral("Host"), s.host).toString();
  s.port = ini.value(QStringLiteral("Port"), s.port).toInt();
  s.user = ini.value(QStringLiteral("User"), s.user).toString();
  s.password = ini.value(QStringLiteral("Password"), s.password).toString();
  s.database = ini.value(QStringLiteral("Database"), s.database).toString();
  s.socket = ini.value(QStringLiteral("Socket"), s.socket).toString();
  ini.endGroup();
}

void readEnv(const char *prefix, TConnectionSettings &s) {
  // A variable that is set to an empty text still overrides, clearing host, user or password.
  auto env = [prefix](const char *key, QString &target) {
    const QByteArray name = QByteArray(prefix) + key;
    if (qEnvironmentVariableIsSet(name.constData()))
      target = qEnvironmentVariable(name.constData());
  };
  // The port goes through a text so that an unset or empty variable leaves s.port unchanged.
  QString port;
  env("_HOST", s.host);
  env("_PORT", port);
  env("_USER", s.user);
  env("_PASSWORD", s.password);
  env("_NAME", s.database);
  env("_SOCKET", s.socket);
  if (!port.isEmpty()) s.port = port.toInt();
}

// The parameter web service runs on the ERP database's server.
constexpr int kErpServicePort = 8082;

QString ServiceAddressOnHost(const QString &host) {
  // An IPv6 literal needs brackets before the port.
  const QString name =
      host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
  return name + QLatin1Char(':') + QString::number(kErpServicePort);
}

// A switch of the file or the environment: true, yes, on or 1 (any case).
bool IsOn(const QString &value) {
  static const QStringList kOn = {QStringLiteral("true"), QStringLiteral("yes"),
                                  QStringLiteral("on"), QStringLiteral("1")};
  // The value is trimmed and compared without case, so " Yes " is on; anything else, including
  // empty, is off.
  return kOn.contains(value.trimmed(), Qt::CaseInsensitive);
}

// A bound in whole seconds from the file, then the environment; anything
// that is not a positive number keeps the default.
void readBound(QSettings *ini, const QString &key, const char *env, int &seconds) {
  auto take = [&seconds](const QString &text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // "0", "-5", "" and "30s" fail either the parse or the sign test, so the default stays; " 45 "
    // trims to 45.
    if (ok && value > 0) seconds = value;
  };
  if (ini) take(ini->value(QStringLiteral("Timeouts/") + key).toString());
  // The environment is read after the file, so it wins when both are valid; an invalid environment
  // value leaves the file's value in place.
  if (qEnvironmentVariableIsSet(env)) take(qEnvironmentVariable(env));
}

void readWaitBounds(QSettings *ini, TDeploymentSettings &d) {
  readBound(ini, QStringLiteral("Connect"), "KORVANE_CONNECT_TIMEOUT", d.screenWaits.connectSeconds);
  readBound(ini, QStringLiteral("Read"), "KORVANE_READ_TIMEOUT", d.screenWaits.readSeconds);
  readBound(ini, QStringLiteral("LoaderConnect"), "KORVANE_LOADER_CONNECT_TIMEOUT",
            d.workerWaits.connectSeconds);
  readBound(ini, QStringLiteral("LoaderRead"), "KORVANE_LOADER_READ_TIMEOUT",
            d.workerWaits.readSeconds);
}

QMutex currentLock;
// Every loaded generation stays alive: threads may still hold references to
// an older one. Reloads happen only in tests, a handful of times per run.
std::vector<std::unique_ptr<TDeploymentSettings>> &generations() {
  static std::vector<std::unique_ptr<TDeploymentSettings>> all;
  return all;
}

}  // namespace

int LockWaitSecondsFor(int readSeconds) {
  // With readSeconds 20: 20 - max(1,5) = 15. With 3: 3 - max(1,0) = 2. With 1: 1 - 1 = 0, raised
  // to 1, so there it equals the read time-out.
  return std::max(1, readSeconds - std::max(1, readSeconds / 4));
}

TConnectionSettings WithWaitBounds(TConnectionSettings settings, const TWaitBounds &bounds) {
  settings.connectTimeoutSeconds = bounds.connectSeconds;
  settings.readTimeoutSeconds = bounds.readSeconds;
  // A lock wait of 0 leaves the server's setting in place; only settings flagged boundLockWaits,
  // which Load() sets for AppDB, get the derived value.
  settings.lockWaitSeconds = settings.boundLockWaits ? LockWaitSecondsFor(bounds.readSeconds) : 0;
  return settings;
}

TDeploymentSettings TDeploymentSettings::Load() {
  TDeploymentSettings d;
  d.appDb = defaults(QStringLiteral("AppDB"));
  d.erpDb = defaults(QStringLiteral("ErpDB"));
  // Strict mode and bounded lock waits are set for the application database only, and before the
  // file is read; readIni has no keys for them.
  d.appDb.strictMode = true;
  d.appDb.boundLockWaits = true;
  const QString file = settingsFile();
  std::unique_ptr<QSettings> ini;
  if (!file.isEmpty()) {
    ini = std::make_unique<QSettings>(file, QSettings::IniFormat);
    readIni(*ini, QStringLiteral("AppDB"), d.appDb);
    readIni(*ini, QStringLiteral("ErpDB"), d.erpDb);
    // These keys default to empty when missing; PercentEncode is on only for one of the accepted
    // switch words.
    d.erpServiceAddress = ini->value(QStringLiteral("ErpService/Address")).toString();
    d.updatePublicKey = ini->value(QStringLiteral("Update/PublicKey")).toString();
    d.updateSecretKeyFile = ini->value(QStringLiteral("Update/SecretKeyFile")).toString();
    d.erpServicePercentEncode =
        IsOn(ini->value(QStringLiteral("ErpService/PercentEncode")).toString());
  }
  // The bounds are read even without a file, and then only the environment can change them.
  readWaitBounds(ini.get(), d);
  readEnv("KORVANE_APPDB", d.appDb);
  readEnv("KORVANE_ERPDB", d.erpDb);
  // A KORVANE_ERP_SERVICE that is set but empty clears the address, which then falls back to the
  // ERP host.
  if (qEnvironmentVariableIsSet("KORVANE_ERP_SERVICE"))
    d.erpServiceAddress = qEnvironmentVariable("KORVANE_ERP_SERVICE");
  // Unless given, the service is asked on the ERP database's host (as the
  // file and the environment left it).
  if (d.erpServiceAddress.isEmpty()) d.erpServiceAddress = ServiceAddressOnHost(d.erpDb.host);
  if (qEnvironmentVariableIsSet("KORVANE_UPDATE_PUBKEY"))
    d.updatePublicKey = qEnvironmentVariable("KORVANE_UPDATE_PUBKEY");
  if (qEnvironmentVariableIsSet("KORVANE_UPDATE_SECRET_KEY_FILE"))
    d.updateSecretKeyFile = qEnvironmentVariable("KORVANE_UPDATE_SECRET_KEY_FILE");
  if (qEnvironmentVariableIsSet("KORVANE_ERP_SERVICE_PERCENT_ENCODE"))
    d.erpServicePercentEncode = IsOn(qEnvironmentVariable("KORVANE_ERP_SERVICE_PERCENT_ENCODE"));
  return d;
}

const TDeploymentSettings &TDeploymentSettings::Current() {
  QMutexLocker lock(&currentLock);
  // The first call loads. Later calls return the newest generation, so a reference taken before a
  // Reload() still points at its older copy, which stays alive.
  if (generations().empty()) generations().push_back(std::make_unique<TDeploymentSettings>(Load()));
  return *generations().back();
}

void TDeploymentSettings::Reload() {
  QMutexLocker lock(&currentLock);
  // Nothing is removed, so references from earlier Current() calls never dangle; each call grows
  // the list by one.
  generations().push_back(std::make_unique<TDeploymentSettings>(Load()));
}

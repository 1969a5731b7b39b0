/*
 * Implements the three database commands: each builds a TSchemaUpgrade on the deployment's
 * application database and reports as lines on standard output through Out. db-status prints the
 * server, the versions, the recorded, pending and unknown files and any live claim, then maps the
 * status to exit 0, kExitPending or kExitRefused. db-upgrade and db-init pass PrintEvent as the
 * listener, so progress appears while the work runs. db-init checks its options and has
 * TSiteInit::CheckEmpty refuse a database in use before it asks for the password. RunSchemaCommand
 * turns an ESchemaRefused into kExitRefused with the message on standard error.
 */
#include "cli/schemacommands.h"

#include <QCommandLineParser>
#include <cstdio>

#include "cli/passwordprompt.h"
#include "cli/siteinit.h"
#include "data/connectionsettings.h"
#include "data/schemaupgrade.h"
#include "data/schemaversion.h"

namespace {

// AddSchemaOptions appends this to the parser's application description, so these lines follow
// whatever other commands put in the help text.
const QString kHelp = QStringLiteral(
    "\n  db-status              the application database's recorded files, the program's,\n"
    "                         and what is pending (exit 3 pending, 4 refused)\n"
    "  db-upgrade [--force]   applies the pending files (back the database up first);\n"
    "                         --force takes over the claim of an upgrade that died\n"
    "  db-init --login L --name N\n"
    "                         a new site's empty database: all files, the system\n"
    "                         parameters and the first administrator (password asked\n"
    "                         on the terminal, or the first line of standard input)");
const QString kNeedsLogin = QStringLiteral("db-init needs --login LOGIN and --name NAME");
const QString kTooLong = QStringLiteral("%1 may have at most 50 characters");

// The flush after each line puts the line out before a later message on standard error or a long
// database step.
void Out(const QString &line) {
  // The CLI's own texts go out as its messages do (cli/main.cpp).
  const QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fflush(stdout);
}

// The engine's session: the deployment's application database, with a
// worker's connect bound (an administrator's tool, nothing waits on it).
TConnectionSettings AppSettings() {
  const TDeploymentSettings &settings = TDeploymentSettings::Current();
  return WithWaitBounds(settings.appDb, settings.workerWaits);
}

// An empty list prints the word for none instead of an empty field; otherwise the names are joined
// with the enumeration comma.
QString FileList(const QList<TSchemaFile> &files) {
  QStringList names;
  for (const TSchemaFile &file : files) names.append(file.name);
  return names.isEmpty() ? QStringLiteral("无") : names.join(QStringLiteral("、"));
}

void PrintRecorded(const QList<TRecordedFile> &recorded) {
  if (recorded.isEmpty()) {
    Out(QStringLiteral("已记录的文件：无"));
    return;
  }
  Out(QStringLiteral("已记录的文件（编号、文件、时间、数据库账户、计算机的用户）："));
  for (const TRecordedFile &file : recorded) {
    // The number is zero-padded to three digits (7 prints as 007), and the negative width
    // left-aligns the name in 28 columns, so the rows line up; a file recognised from existing
    // objects gets an extra note.
    Out(QStringLiteral("  %1  %2  %3  %4  %5@%6%7")
            .arg(file.number, 3, 10, QLatin1Char('0'))
            .arg(file.name, -28)
            .arg(file.appliedAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
            .arg(file.dbAccount, file.osUser, file.computer)
            .arg(file.recognised ? QStringLiteral("  （从已有对象识别）") : QString()));
  }
}

// A server refusal ends the report before the database name or the files are read; otherwise
// everything is printed first and the exit code is decided last, refusal before pending.
int Status() {
  TSchemaUpgrade upgrade(AppSettings());
  const TSchemaStatus status = upgrade.Status();
  Out(QStringLiteral("服务器：%1").arg(status.serverVersion));
  if (!status.serverRefusal.isEmpty()) {
    Out(QStringLiteral("拒绝：%1").arg(status.serverRefusal));
    return kExitRefused;
  }
  Out(QStringLiteral("数据库：%1，版本%2；本程序需要版本%3")
          .arg(upgrade.Connection().DatabaseName())
          .arg(status.databaseVersion)
          .arg(ProgramSchemaVersion()));
  PrintRecorded(status.recorded);
  // The database was built before upgrade records existed: the status tells how many leading files
  // the existing objects match and what the next file lacks.
  if (status.preRecord)
    Out(QStringLiteral("数据库没有升级记录（在升级记录之前建立）：从已有对象识别出文件1至%1%2")
            .arg(status.recognition.presentFiles)
            .arg(status.recognition.missing.isEmpty()
                     ? QString()
                     : QStringLiteral("；下一个文件缺少%1")
                           .arg(status.recognition.missing.join(QStringLiteral("、")))));
  Out(QStringLiteral("本程序的文件：%1").arg(FileList(upgrade.Files())));
  Out(QStringLiteral("待升级的文件：%1").arg(FileList(status.pending)));
  for (const TRecordedFile &file : status.unknown)
    Out(QStringLiteral("数据库有本程序没有的文件%1（数据库由更新的程序升级过）").arg(file.name));
  if (status.claimed)
    Out(QStringLiteral("正在升级：%1，上次心跳在%2秒前")
            .arg(status.holder.Described())
            .arg(status.holder.silentSeconds));
  for (const QString &changed : status.changed) Out(QStringLiteral("拒绝：%1").arg(changed));
  // Refusal is checked before pending, so a refused database that also has pending files exits
  // with kExitRefused.
  if (status.Refused()) return kExitRefused;
  if (!status.UpToDate()) {
    Out(QStringLiteral("需要升级：请先备份数据库，再运行 korvane-cli db-upgrade"));
    return kExitPending;
  }
  Out(QStringLiteral("数据库已是最新"));
  return 0;
}

void PrintEvent(const TUpgradeEvent &event) {
  switch (event.kind) {
    case TUpgradeEvent::Waiting:
      Out(QStringLiteral("等待另一个数据库升级结束：%1").arg(event.holder.Described()));
      break;
    case TUpgradeEvent::Recognised:
      Out(QStringLiteral("数据库没有升级记录：从已有对象识别出文件1至%1，已记录")
              .arg(event.recognisedFiles));
      break;
    case TUpgradeEvent::FileDone:
      Out((event.again ? QStringLiteral("已再次应用 %1") : QStringLiteral("已应用 %1"))
              .arg(event.fileName));
      break;
  }
}

TClaimOptions ClaimOptions(const QCommandLineParser &parser) {
  TClaimOptions options;
  options.force = parser.isSet("force");
  return options;
}

int Upgrade(const QCommandLineParser &parser) {
  TSchemaUpgrade upgrade(AppSettings());
  // Upgrade returns the names it applied, so an empty list means nothing was pending; the version
  // printed is then read back from the database itself.
  const QStringList done = upgrade.Upgrade(ClaimOptions(parser), PrintEvent);
  const int version = DatabaseSchemaVersion(upgrade.Connection());
  Out(done.isEmpty() ? QStringLiteral("数据库已是最新（版本%1），没有需要应用的文件").arg(version)
                     : QStringLiteral("数据库已升级到版本%1").arg(version));
  return 0;
}

int Init(const QCommandLineParser &parser) {
  // Both values are trimmed before the checks, so an option of only blanks counts as missing; the
  // password stays empty until the database has passed CheckEmpty.
  TFirstAdministrator admin{parser.value("login").trimmed(), parser.value("name").trimmed(), {}};
  if (admin.login.isEmpty() || admin.name.isEmpty()) {
    std::fprintf(stderr, "korvane-cli: %s\n", qPrintable(kNeedsLogin));
    return 2;
  }
  // The 50-character limit applies to the trimmed value; the first option that exceeds it ends the
  // command with exit 2 and its own option name in the message.
  for (const auto &[option, value] : {std::pair{"--login", admin.login}, {"--name", admin.name}}) {
    if (value.size() > 50) {
      std::fprintf(stderr, "korvane-cli: %s\n", qPrintable(kTooLong.arg(QLatin1String(option))));
      return 2;
    }
  }
  TSchemaUpgrade upgrade(AppSettings());
  TSiteInit init(upgrade);
  // Checked before the password prompt, so a database already in use is refused without asking for
  // a secret.
  init.CheckEmpty();
  admin.password = ReadNewPassword();
  init.Run(admin, ClaimOptions(parser), PrintEvent);
  Out(QStringLiteral("已建立数据库%1（版本%2）和管理员%3（%4）")
          .arg(upgrade.Connection().DatabaseName())
          .arg(DatabaseSchemaVersion(upgrade.Connection()))
          .arg(admin.login, admin.name));
  return 0;
}

}  // namespace

// --force is read by ClaimOptions for db-upgrade and for db-init alike.
void AddSchemaOptions(QCommandLineParser &parser) {
  parser.addOption({"force", "db-upgrade: take over the claim of an upgrade whose heartbeat stopped."});
  parser.addOption({"login", "db-init: the first administrator's login name.", "LOGIN"});
  parser.addOption({"name", "db-init: the first administrator's name.", "NAME"});
  parser.setApplicationDescription(parser.applicationDescription() + kHelp);
}

bool IsSchemaCommand(const QString &command) {
  return command == QLatin1String("db-status") || command == QLatin1String("db-upgrade") ||
         command == QLatin1String("db-init");
}

// Any command other than db-status or db-upgrade falls through to Init, so callers check
// IsSchemaCommand first; only ESchemaRefused is caught here, other exceptions reach the caller.
int RunSchemaCommand(const QString &command, const QCommandLineParser &parser) {
  try {
    if (command == QLatin1String("db-status")) return Status();
    if (command == QLatin1String("db-upgrade")) return Upgrade(parser);
    return Init(parser);
  } catch (const ESchemaRefused &e) {
    std::fprintf(stderr, "korvane-cli: %s\n", e.Message().toLocal8Bit().constData());
    return kExitRefused;
  }
}

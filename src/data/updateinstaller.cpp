#include "data/updateinstaller.h"

#include <QFile>
#include <QProcess>

#include "core/identity.h"
#include "data/sqlerror.h"

#ifdef Q_OS_WIN
#include <QDir>

#include "data/clientlibrary.h"
#include "data/updateinstaller_win.h"
#else
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#endif

namespace {
const QString InstallerFailedText = QStringLiteral("无法启动升级程序：%1");

#ifdef Q_OS_WIN
// The swap program's file and its log in the data folder.
const QString SwapProgramName = QStringLiteral("korvane-swap.exe");
const QString SwapLogName = QStringLiteral("update-swap.log");

std::wstring nativePath(const QString &path) {
  return QDir::toNativeSeparators(path).toStdWString();
}

// The carried swap program, written out (atomically, and only when the
// copy there differs) before every update.
QString writeSwapProgram() {
  const QString path = DataFolder() + SwapProgramName;
  QFile resource(QStringLiteral(":/UPDATESWAP"));
  if (!resource.open(QIODevice::ReadOnly))
    throw EKorvaneError(InstallerFailedText.arg(QStringLiteral("程序中没有 ") + SwapProgramName));
  if (!InstallLibraryFile(path, resource.readAll()))
    throw EKorvaneError(InstallerFailedText.arg(QStringLiteral("无法写入 ") + path));
  return path;
}

void startSwapProgram(const TUpdateInstallRequest &request) {
  const QString swapProgram = writeSwapProgram();
  TSwapRequest swap;
  swap.programPath = nativePath(request.programPath);
  swap.newProgramPath = nativePath(request.newProgramPath);
  swap.previousPath = nativePath(request.previousPath);
  swap.markerPath = nativePath(request.markerPath);
  swap.logPath = nativePath(DataFolder() + SwapLogName);
  swap.markerWaitSeconds = StartedMarkerWaitSeconds;
  swap.fullScreen = request.fullScreen;
  std::wstring error;
  if (!StartWinSwap(nativePath(swapProgram), swap, error))
    throw EKorvaneError(InstallerFailedText.arg(QString::fromStdWString(error)));
}
#endif

#ifndef Q_OS_WIN
// Waits for the old process (a zombie counts as ended), swaps the files,
// starts the new program and watches for its marker; stops only the process
// it started. Tools are called by their full path and the state is read
// with the shell's own built-ins, so nothing on the inherited PATH runs in
// their place.
const char ScriptBody[] = R"SH(
trap '/bin/rm -f -- "$0"' EXIT
running() {
  read -r stat 2>/dev/null < "/proc/$1/stat" || return 1
  state=${stat##*) }
  state=${state%"${state#?}"}
  [ -n "$state" ] && [ "$state" != Z ]
}
start_program() {
  "$program" --skip-upgrade $extra </dev/null >/dev/null 2>&1 &
}
while running "$old_pid"; do /bin/sleep 0.2; done
/bin/rm -f -- "$marker"
if ! { /bin/ln -f -- "$program" "$previous" 2>/dev/null || /bin/cp -p -- "$program" "$previous"; }; then
  /bin/rm -f -- "$new"
  start_program
  exit 1
fi
if ! /bin/mv -f -- "$new" "$program"; then
  /bin/rm -f -- "$new"
  start_program
  exit 1
fi
start_program
new_pid=$!
waited=0
while [ ! -e "$marker" ]; do
  if [ "$waited" -ge "$wait_seconds" ] || ! running "$new_pid"; then
    kill "$new_pid" 2>/dev/null
    /bin/sleep 1
    kill -9 "$new_pid" 2>/dev/null
    /bin/mv -f -- "$previous" "$program"
    start_program
    exit 1
  fi
  /bin/sleep 1
  waited=$((waited + 1))
done
exit 0
)SH";

QByteArray localPath(const QString &path) { return ShellQuote(QFile::encodeName(path)); }

void startShellInstaller(const TUpdateInstallRequest &request) {
  // A private file of our own (mode 0600), never a guessable name.
  QByteArray name = QFile::encodeName(DataFolder()) + "update-XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0)
    throw EKorvaneError(InstallerFailedText.arg(QString::fromLocal8Bit(std::strerror(errno))));
  const QByteArray script = UpdateInstallerScript(request);
  const bool written =
      ::write(fd, script.constData(), size_t(script.size())) == script.size() && ::fsync(fd) == 0;
  ::close(fd);
  const QString path = QFile::decodeName(name);
  if (!written || !QProcess::startDetached(QStringLiteral("/bin/sh"), {path})) {
    QFile::remove(path);
    throw EKorvaneError(InstallerFailedText.arg(path));
  }
}
#endif
}  // namespace

#ifndef Q_OS_WIN
QByteArray ShellQuote(const QByteArray &text) {
  QByteArray quoted = text;
  quoted.replace('\'', "'\\''");
  return '\'' + quoted + '\'';
}

QByteArray UpdateInstallerScript(const TUpdateInstallRequest &request) {
  QByteArray script = "#!/bin/sh\n# Installs a downloaded program once the old one has ended.\n";
  script += "old_pid=" + QByteArray::number(request.oldProcessId) + '\n';
  script += "program=" + localPath(request.programPath) + '\n';
  script += "new=" + localPath(request.newProgramPath) + '\n';
  script += "previous=" + localPath(request.previousPath) + '\n';
  script += "marker=" + localPath(request.markerPath) + '\n';
  script += "extra=" + QByteArray(request.fullScreen ? "--full-screen" : "") + '\n';
  script += "wait_seconds=" + QByteArray::number(StartedMarkerWaitSeconds) + '\n';
  return script + ScriptBody;
}
#endif

void StartUpdateInstaller(const TUpdateInstallRequest &request) {
#ifdef Q_OS_WIN
  startSwapProgram(request);
#else
  startShellInstaller(request);
#endif
}

void RemoveLeftOverInstaller() {
#ifdef Q_OS_WIN
  QFile::remove(DataFolder() + SwapProgramName);
#endif
}

#pragma once
// The run log "running.log" in the data folder: recreated at every start,
// one line per entry (" [yyyy-mm-dd hh:nn:ss.zzz Level] message" + CR LF).
// Every function may be called from any thread; before StartRunLog() and
// after StopRunLog() they do nothing. Debug entries exist only in debug
// builds (NDEBUG not defined); in release builds LogDebug evaluates nothing
// beyond its arguments and writes nothing.
#include <QString>
#include <QVariantList>

void StartRunLog();  // truncates the file, writes "程序开始运行"
void StopRunLog();   // writes "程序结束运行", closes the file
bool RunLogActive();
QString RunLogFileName();

void LogInfo(const QString &message);
void LogWarning(const QString &message);
void LogError(const QString &message);
void LogInfo(const QString &format, const QVariantList &args);
void LogWarning(const QString &format, const QVariantList &args);
void LogError(const QString &format, const QVariantList &args);

#ifdef NDEBUG
// Internal linkage: a release translation unit never binds to the writing
// definitions of a debug-built library.
static inline void LogDebug(const QString &) {}
static inline void LogDebug(const QString &, const QVariantList &) {}
#else
void LogDebug(const QString &message);
void LogDebug(const QString &format, const QVariantList &args);
#endif

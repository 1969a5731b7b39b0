#pragma once
// What the user is told when a database cannot be reached or stops
// answering: in the program's words, naming the database ("应用数据库",
// "ERP数据库") and that the operation was not done, with the client's own
// text after it for the administrator. Every ESqlError of the data layer is
// made here, so the top-level error display and every box built from an
// error's message carry these texts. A commit whose answer was lost keeps
// its own text ("提交结果未知", EResultUnknown).
#include <QString>

#include "data/sqlerror.h"

inline const QString kDbUnreachableText = QStringLiteral("无法连接%s，操作没有完成：%s");
inline const QString kDbConnectionLostText = QStringLiteral("%s连接中断或没有响应，操作没有完成：%s");
inline const QString kAppDbTitle = QStringLiteral("应用数据库");
inline const QString kErpDbTitle = QStringLiteral("ERP数据库");

// "应用数据库" for the component "AppDB", "ERP数据库" for "ErpDB".
QString DatabaseTitle(const QString &componentName);

// The client's codes of a connection that is gone or cannot be made: can't
// connect (2002, 2003), unknown host (2005), gone away (2006), lost (2013,
// 2055), killed (1927), server shutting down (1053).
bool IsConnectionErrorCode(int code);

// The error of a failed statement or connect on componentName's database.
// connecting: opening a link failed, whatever the code; the message then
// says the database cannot be reached.
ESqlError SqlErrorOf(const QString &componentName, int code, const QString &nativeText,
                     const QString &sqlState, bool connecting = false);

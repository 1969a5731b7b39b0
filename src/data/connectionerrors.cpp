/*
 * Turns a client error into the ESqlError the user sees, wrapping the native text in an
 * unreachable or connection-lost message that names the database.
 */
#include "data/connectionerrors.h"

#include "core/format.h"

QString DatabaseTitle(const QString &componentName) {
  // Any name other than ErpDB, including an empty one, gets the application database's title.
  return componentName == QLatin1String("ErpDB") ? kErpDbTitle : kAppDbTitle;
}

bool IsConnectionErrorCode(int code) {
  for (int connection : {2002, 2003, 2005, 2006, 2013, 2055, 1927, 1053})
    if (code == connection) return true;
  return false;
}

ESqlError SqlErrorOf(const QString &componentName, int code, const QString &nativeText,
                     const QString &sqlState, bool connecting) {
  QString message = nativeText;
  // A connect failure always reads as unreachable, whatever its code; other codes outside the list
  // keep the bare native text.
  if (connecting)
    message = Format(kDbUnreachableText, {DatabaseTitle(componentName), nativeText});
  else if (IsConnectionErrorCode(code))
    message = Format(kDbConnectionLostText, {DatabaseTitle(componentName), nativeText});
  return ESqlError(code, message, nativeText, sqlState, connecting);
}

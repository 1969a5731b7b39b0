/*
 * Builds the version text from the build stamp, adding " DEBUG" in debug builds, and detects that
 * word in a text.
 */
#include "core/version.h"

namespace {
const QString DebugWord = QStringLiteral("DEBUG");
}

QString AppVersionText() {
  QString text = QString::fromLatin1(BuildTimeStamp);
#ifndef NDEBUG
  text += QLatin1Char(' ') + DebugWord;
#endif
  return text;
}

// The word anywhere in the text counts.
bool IsDebugVersion(const QString &versionText) { return versionText.contains(DebugWord); }

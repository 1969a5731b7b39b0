/*
 * Writes the text to stderr in every case, and on Windows also shows it in a system error box
 * under the caption.
 */
#include "core/startupfailure.h"

#include <QTextStream>

#ifdef _WIN32
#include "core/startupfailure_win.h"
#endif

void ReportStartupFailure(const QString &caption, const QString &text) {
  QTextStream(stderr) << text << Qt::endl;
#ifdef _WIN32
  ShowStartupFailureWin(caption.toStdWString(), text.toStdWString());
#else
  Q_UNUSED(caption);
#endif
}

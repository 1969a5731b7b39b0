/*
 * Lists the job files in the test scheduler's spool folder in name order, polls that list until it
 * grows past a known count, and captures a tool's output as compatibility-normalised text.
 */
#include "support/printqueue.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

QStringList PrintQueueJobs() {
  QDir spool(qEnvironmentVariable("KORVANE_CUPS_DIR") + "/spool");
  QStringList jobs;
  for (const QString &name : spool.entryList({"d*-001"}, QDir::Files, QDir::Name))
    jobs.append(spool.filePath(name));
  return jobs;
}

QString WaitForPrintJob(int before) {
  // Checks at most 100 times, 100 ms apart; value() returns an empty string when the list never
  // grew past `before`.
  for (int i = 0; i < 100 && PrintQueueJobs().size() <= before; ++i) QTest::qWait(100);
  return PrintQueueJobs().value(before);
}

QString RunForText(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())
      .normalized(QString::NormalizationForm_KC);
}

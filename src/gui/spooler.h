#pragma once
// TSpoolerCheck: the spooler's answer to one job. Qt's print engines report
// success whatever the spooler said. Made just before the job is handed
// over, asked right after it: on Linux the CUPS library keeps the answer of
// the thread's last request (cupsLastError); on Windows the spooler is
// asked for the printer's state and for the jobs that appeared in its
// queue meanwhile.
#include <QString>
#include <set>

class TSpoolerCheck {
 public:
  explicit TSpoolerCheck(const QString &printer);
  // False with the spooler's reason in *error when it refused the job.
  bool Accepted(QString *error) const;

 private:
  QString m_printer;
  std::set<unsigned long> m_jobsBefore;  // Windows: the queue's jobs before ours
};

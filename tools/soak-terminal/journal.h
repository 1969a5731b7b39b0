#pragma once
// TJournal: the terminal's record of its operations, one JSON object a line
// (appended and flushed per line, so a killed terminal leaves whole lines):
//   {"kind", "start", "end" (ISO 8601 UTC with ms), "outcome" ("done",
//    "failed", or "skipped" when the soak found nothing to do it on),
//    "message" (what the user would have been shown, or why it was
//    skipped), "terminal",
//    and the ids the operation touched: "date", "version", "print_num",
//    "card_id", "job_name", and for a print the sheet's "leaders" and
//    "head_counts" of its five shifts (absent when not touched)}
// The checker reads the lines back with ParseJournalLine.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>

// The operation kinds, as the journal names them.
inline const QString kSoakLoadPlan = QStringLiteral("load-plan");
inline const QString kSoakPrintPlan = QStringLiteral("print-plan");
inline const QString kSoakFlag = QStringLiteral("flag");
inline const QString kSoakStopResume = QStringLiteral("stop-resume");
inline const QString kSoakStats = QStringLiteral("stats");
inline const QString kSoakReloadCards = QStringLiteral("reload-cards");

// The winding workshop whose head counts the soak's prints record.
inline const QString kSoakWorkshop = QStringLiteral("总部\\络筒车间");

// The ids an operation touched.
struct TTouched {
  QDate date;
  std::optional<int> version;   // the covering plan's plan_num
  std::optional<int> printNum;  // the print count after a recorded print
  std::optional<qint32> cardId;
  QString jobName;
  QStringList leaders;     // a print's shift leaders, shift by shift
  QStringList headCounts;  // and the head counts it recorded for them
  QStringList notes;  // load errors the screen would list; the work went on
};

struct TJournalEntry {
  QString kind;
  QDateTime start;
  QDateTime end;
  bool done = false;
  bool skipped = false;  // not tried: nothing to do it on (not a failure)
  QString message;
  TTouched touched;
};

// One line of the journal (without its line feed), and back: the entry and
// the terminal of a line, or nullopt for a line that is no JSON object.
QByteArray JournalLine(const TJournalEntry &entry, const QString &terminal);
std::optional<TJournalEntry> ParseJournalLine(const QByteArray &text, QString *terminal);

class TJournal {
 public:
  TJournal(const QString &fileName, const QString &terminal);
  // False when the file cannot be opened for appending.
  bool Open();
  QString ErrorText() const { return m_file.errorString(); }
  void Append(const TJournalEntry &entry);

 private:
  QFile m_file;
  QString m_terminal;
};

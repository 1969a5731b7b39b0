/*
 * Prints a run's figures. PrintOperations walks the journal lines once, gathering per kind the
 * counts, every line's run time and the grouped messages of the lines not done. It then prints a
 * header, one row per kind and each kind's most frequent messages, and PrintFaults adds the faults
 * per kind. Messages are grouped through Outcome, which drops the parts that vary between
 * otherwise equal outcomes.
 */
#include "soak-check/runtable.h"

#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/format.h"
#include "data/connectionerrors.h"

namespace {

constexpr int kShownMessages = 8;
// Matches the bracketed name after the fixed word, so messages that differ only in that name are
// counted as one.
const QRegularExpression kTransactionName(QStringLiteral("事务\\[[^\\]]*\\]"));
const QString kAnyTransaction = QStringLiteral("事务[…]");
const QString kClientText = QStringLiteral("…");

// The outcome a user was told, in the program's words: a database out of
// reach is counted without the client's text after it (refused, reset, no
// answer in time, ...), a commit of unknown result without its
// transaction's name.
QString Outcome(const QString &message) {
  QString text = message.simplified();
  text.replace(kTransactionName, kAnyTransaction);
  // Each title is tried with both connection formats, filled with the title and an empty client
  // text; at the first match the text is cut after those words and ends in the ellipsis.
  for (const QString &title : {kAppDbTitle, kErpDbTitle})
    for (const QString &format : {kDbUnreachableText, kDbConnectionLostText}) {
      const QString words = Format(format, {title, QString()});
      const qsizetype at = text.indexOf(words);
      if (at >= 0) return text.left(at + words.size()) + kClientText;
    }
  return text;
}

void Print(const QString &text) { std::printf("%s\n", text.toLocal8Bit().constData()); }

// ms holds the time of every line, done or not, so its size is the tried count; messages counts
// only the lines not done, skipped ones included.
struct TKindFigures {
  int done = 0;
  int failed = 0;
  int skipped = 0;
  std::vector<qint64> ms;
  QMap<QString, int> messages;
};

// The nearest-rank percentile of sorted times.
qint64 Percentile(const std::vector<qint64> &sorted, int percent) {
  if (sorted.empty()) return 0;
  // The rank is n·p/100 rounded up: 7 times at 95 give (665+99)/100 = 7, the largest; at 50 they
  // give (350+99)/100 = 4, the middle one. The max with 1 keeps percent 0 on the first time.
  const size_t rank = (sorted.size() * size_t(percent) + 99) / 100;
  return sorted[std::max<size_t>(rank, 1) - 1];
}

QString Row(const QString &kind, int tried, const TKindFigures &f) {
  return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
      .arg(kind, -14)
      .arg(tried, 6)
      .arg(f.done, 6)
      .arg(f.failed, 7)
      .arg(f.skipped, 8)
      .arg(Percentile(f.ms, 50), 10)
      .arg(Percentile(f.ms, 95), 8);
}

void PrintOperations(const TSoakJournals &journals) {
  QMap<QString, TKindFigures> kinds;
  for (const TSoakLine &line : journals.lines) {
    TKindFigures &f = kinds[line.kind];
    f.ms.push_back(line.start.msecsTo(line.end));
    if (line.done) {
      ++f.done;
    } else {
      ++(line.skipped ? f.skipped : f.failed);
      ++f.messages[Outcome(line.message)];
    }
  }
  Print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
            .arg("operation", -14)
            .arg("tried", 6)
            .arg("done", 6)
            .arg("failed", 7)
            .arg("skipped", 8)
            .arg("median ms", 10)
            .arg("p95 ms", 8));
  for (auto it = kinds.begin(); it != kinds.end(); ++it) {
    // Percentile needs sorted times; kinds print in QMap key order.
    std::sort(it->ms.begin(), it->ms.end());
    Print(Row(it.key(), int(it->ms.size()), *it));
  }
  for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) {
    std::vector<std::pair<int, QString>> messages;
    for (auto m = it->messages.cbegin(); m != it->messages.cend(); ++m)
      messages.emplace_back(m.value(), m.key());
    // Most frequent first; equal counts are ordered by message text, also descending.
    std::sort(messages.begin(), messages.end(), std::greater<>());
    for (size_t i = 0; i < messages.size() && i < kShownMessages; ++i)
      Print(QStringLiteral("  %1 not done %2×: %3")
                .arg(it.key())
                .arg(messages[i].first)
                .arg(messages[i].second.left(160)));
  }
}

void PrintFaults(const TSoakFaults &faults) {
  QMap<QString, int> counts;
  for (const TSoakFault &fault : faults.faults) ++counts[fault.kind];
  QStringList parts;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    parts.append(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
  Print(QStringLiteral("faults injected: %1 (%2)")
            .arg(faults.faults.size())
            .arg(parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "))));
}

}  // namespace

void PrintRunTable(const TSoakRun &run) {
  PrintOperations(run.journals);
  PrintFaults(run.faults);
}

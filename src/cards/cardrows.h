#pragma once
// Reading rows of ct_technology for the card builder.
//
// TCardRowReader gives the current row of a query as UTF-8 views (text
// columns in place, the others turned into their text).
//
// TCardPageReader runs the paged card statement ("batch_num > :batch_num
// order by batch_num limit 100") on a thread of its own, with that thread's
// own ERP connection, and hands over each page as a block of copied row
// values. While the caller builds the cards of one page, the server already
// answers the next: the load costs about the longer of the two instead of
// their sum. Both sides test the stop event before every row.
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cards/stopevent.h"

class TTransactionQuery;

class TCardRowReader {
 public:
  explicit TCardRowReader(size_t columns);
  // Valid until the next Read or the query's next row.
  const std::vector<std::string_view> &Read(const TTransactionQuery &query);

 private:
  std::vector<std::string_view> m_values;
  std::vector<bool> m_converted;  // not a text column: read by its text
  std::vector<std::string> m_texts;
};

// The rows of one page, their values copied into one buffer.
class TCardPage {
 public:
  // Every value is followed by at least this many readable bytes once the
  // page is finished: the JSON parser reads that far beyond a text, so the
  // card builder parses parameters_json where it lies.
  static constexpr size_t kReadableAfter = 64;

  explicit TCardPage(size_t columns) : m_columns(columns) {}
  void Append(const std::vector<std::string_view> &values);
  // After the last row.
  void Finish() { m_bytes.append(kReadableAfter, '\0'); }
  int Rows() const { return int(m_rows); }
  // The values of row r (views into the page, valid as long as it).
  const std::vector<std::string_view> &Row(int r);

 private:
  size_t m_columns;
  size_t m_rows = 0;
  std::string m_bytes;
  std::vector<size_t> m_ends;  // end offset of every value, row by row
  std::vector<std::string_view> m_row;
};

class TCardPageReader {
 public:
  // sql: the paged statement with its :batch_num parameter.
  TCardPageReader(const QString &sql, size_t columns, const TStopEvent &stop);
  ~TCardPageReader();  // ends the reading thread
  TCardPageReader(const TCardPageReader &) = delete;
  TCardPageReader &operator=(const TCardPageReader &) = delete;

  // The next page in batch number order; a page without rows is the last.
  // Null when reading stopped on the stop event. Rethrows the failure of
  // the reading thread.
  std::unique_ptr<TCardPage> Next();

 private:
  void Run(QString sql, size_t columns);
  void Push(std::unique_ptr<TCardPage> page);

  const TStopEvent &m_stop;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::unique_ptr<TCardPage>> m_pages;
  bool m_finished = false;   // the thread delivers nothing more
  bool m_cancelled = false;  // the caller wants nothing more
  std::exception_ptr m_failure;
  std::thread m_thread;
};

/*
 * Reads the paged card statement on a thread of its own and hands each page of rows, copied into
 * one byte buffer, to the calling thread. Run reopens the query for every page from the last
 * batch_num read, fills a TCardPage through TCardRowReader, pads it with Finish and queues it with
 * Push, which waits while two pages are queued. Next blocks until a page arrives or the thread has
 * finished. An empty page ends the load, null means stopped, and a failure of the thread is
 * rethrown there. The destructor cancels the reading thread, which unblocks a waiting Push, then
 * joins it.
 */
#include "cards/cardrows.h"

#include "data/dm.h"

namespace {

// Pages read ahead of the caller: one being built, one waiting.
constexpr size_t kPagesAhead = 2;

}  // namespace

TCardRowReader::TCardRowReader(size_t columns)
    : m_values(columns), m_converted(columns), m_texts(columns) {}

const std::vector<std::string_view> &TCardRowReader::Read(const TTransactionQuery &query) {
  for (size_t i = 0; i < m_values.size(); ++i) {
    const int index = int(i);
    // Once a column has thrown EDataError on AsUtf8, later rows skip that attempt and go straight
    // to its text.
    if (!m_converted[i]) {
      try {
        m_values[i] = query.IsNull(index) ? std::string_view() : query.AsUtf8(index);
        continue;
      } catch (const EDataError &) {
        m_converted[i] = true;  // an integer or date column: from now on by its text
      }
    }
    // m_texts owns the converted text, so the view stored in m_values stays valid until the next
    // Read.
    m_texts[i] = query.IsNull(index) ? std::string() : query.AsString(index).toStdString();
    m_values[i] = m_texts[i];
  }
  return m_values;
}

void TCardPage::Append(const std::vector<std::string_view> &values) {
  for (const std::string_view value : values) {
    m_bytes.append(value);
    m_ends.push_back(m_bytes.size());
  }
  ++m_rows;
}

const std::vector<std::string_view> &TCardPage::Row(int r) {
  m_row.resize(m_columns);
  // Row r starts where the last value of row r-1 ended: with 3 columns, row 2 starts at m_ends[5]
  // and its values end at m_ends[6], m_ends[7] and m_ends[8].
  size_t at = r == 0 ? 0 : m_ends[size_t(r) * m_columns - 1];
  for (size_t c = 0; c < m_columns; ++c) {
    const size_t end = m_ends[size_t(r) * m_columns + c];
    m_row[c] = std::string_view(m_bytes).substr(at, end - at);
    at = end;
  }
  return m_row;
}

TCardPageReader::TCardPageReader(const QString &sql, size_t columns, const TStopEvent &stop)
    : m_stop(stop),
      // The pages are read for the calling thread, which waits for them: its
      // time-outs bound the reads (the GUI thread's when it reloads cards).
      m_thread([this, sql, columns, waits = ThreadWaits()] {
        SetThreadWaits(waits);
        Run(sql, columns);
      }) {}

TCardPageReader::~TCardPageReader() {
  {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

std::unique_ptr<TCardPage> TCardPageReader::Next() {
  std::unique_lock lock(m_mutex);
  // Pages already queued are handed out before a failure is rethrown or null is returned.
  m_changed.wait(lock, [this] { return !m_pages.empty() || m_finished; });
  if (m_pages.empty()) {
    if (m_failure) std::rethrow_exception(m_failure);
    return nullptr;
  }
  std::unique_ptr<TCardPage> page = std::move(m_pages.front());
  m_pages.pop_front();
  // Frees a slot for a Push waiting on kPagesAhead.
  m_changed.notify_all();
  return page;
}

void TCardPageReader::Push(std::unique_ptr<TCardPage> page) {
  std::unique_lock lock(m_mutex);
  // Cancellation lets a blocked reader through, so the destructor's join cannot hang here.
  m_changed.wait(lock, [this] { return m_pages.size() < kPagesAhead || m_cancelled; });
  m_pages.push_back(std::move(page));
  m_changed.notify_all();
}

void TCardPageReader::Run(QString sql, size_t columns) {
  try {
    auto query = fmDM().NewErpQuery();
    query->SetSQL(sql);
    query->SetForwardOnly(true);
    TCardRowReader rows(columns);
    std::string last;
    for (;;) {
      if (m_stop.IsSignalled()) break;
      {
        std::lock_guard lock(m_mutex);
        if (m_cancelled) break;
      }
      if (query->Active()) query->Close();
      // Each page resumes after the batch_num of the last row read, so the pages come in batch
      // order without an offset.
      query->SetUtf8("batch_num", last);
      query->Open();
      const int batch = query->FieldIndexOrThrow("batch_num");
      auto page = std::make_unique<TCardPage>(columns);
      for (; !query->Eof() && !m_stop.IsSignalled(); query->Next()) {
        page->Append(rows.Read(*query));
        last.assign(query->AsUtf8(batch));
      }
      query->Close();
      // A page cut short by the stop event is dropped, never delivered; Next then returns null.
      if (m_stop.IsSignalled()) break;
      page->Finish();
      // The empty page is still pushed: it is the caller's end marker.
      const bool end = page->Rows() == 0;
      Push(std::move(page));
      if (end) break;
    }
  } catch (...) {
    std::lock_guard lock(m_mutex);
    m_failure = std::current_exception();
  }
  // The thread's connections go with it.
  fmDM().CloseThreadConnections();
  // m_finished is set only after m_failure, under the same mutex, so Next always sees the failure
  // it must rethrow.
  std::lock_guard lock(m_mutex);
  m_finished = true;
  m_changed.notify_all();
}

// Times TechCards().LoadAll() against the fastest read the paged statement
// allows (the same statements through the MariaDB C client's prepared
// statements, fetched into nothing), and the flag-label questions on the
// loaded list. Reads the deployment settings like the program (KORVANE_*).
#include <mysql.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "cards/techcards.h"
#include "core/identity.h"
#include "data/connectionsettings.h"

namespace {

constexpr int kRuns = 5;

// Prints "what: message" to stderr and exits with status 1, so a failed connect, prepare, bind,
// execute or fetch ends the bench instead of reporting times from a partial run.
[[noreturn]] void die(const char *what, const char *message) {
  std::fprintf(stderr, "%s: %s\n", what, message);
  std::exit(1);
}

// Takes the second field of statm, the resident page count, and returns it in KiB; if the file
// cannot be opened or parsed, it returns 0.
long residentKiB() {
  long pages = 0, resident = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  // The page size is divided first, in integer arithmetic: 4096 / 1024 = 4, so 25,000 resident
  // pages give 100,000 KiB.
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The high-water mark of resident memory since the last ResetPeak (VmHWM).
long peakKiB() {
  long kib = 0;
  if (FILE *f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    // Scans line by line and stops at the VmHWM line; without one the result stays 0.
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(f);
  }
  return kib;
}

// Lowers the high-water mark to the resident memory of now, so that the next
// peakKiB() is the peak of what runs in between.
void resetPeak() {
  if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

// The reference: the paged statement, executed and fetched row by row with
// bound buffers; only the byte count is kept.
class TReference {
 public:
  explicit TReference(const TConnectionSettings &s) {
    m_mysql = mysql_init(nullptr);
    mysql_options(m_mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // The converted byte arrays stay named locals so their constData pointers remain valid through
    // mysql_real_connect; an empty socket passes nullptr so host and port are used.
    const QByteArray host = s.host.toUtf8(), user = s.user.toUtf8(), password = s.password.toUtf8(),
                     db = s.database.toUtf8(), socket = s.socket.toUtf8();
    if (!mysql_real_connect(m_mysql, host.constData(), user.constData(), password.constData(),
                            db.constData(), unsigned(s.port),
                            socket.isEmpty() ? nullptr : socket.constData(), 0))
      die("connect", mysql_error(m_mysql));
  }
  ~TReference() { mysql_close(m_mysql); }

  // Returns the bytes fetched.
  qint64 Run(const QString &columnList, int &cards) {
    // Keyset paging: each execution asks for up to 100 rows after the last batch_num seen, and the
    // loop below feeds each page's last key into the next execution.
    const QByteArray sql = ("select " + columnList +
                            " from ct_technology where batch_num > ? order by batch_num limit 100")
                               .toUtf8();
    MYSQL_STMT *stmt = mysql_stmt_init(m_mysql);
    if (mysql_stmt_prepare(stmt, sql.constData(), sql.size()))
      die("prepare", mysql_stmt_error(stmt));
    const unsigned columns = mysql_stmt_field_count(stmt);
    MYSQL_RES *meta = mysql_stmt_result_metadata(stmt);
    // Finds where batch_num sits in the result, so the key of each fetched row can be copied out
    // of its buffer.
    int batchColumn = -1;
    for (unsigned i = 0; i < columns; ++i)
      if (std::string_view(mysql_fetch_field_direct(meta, i)->name) == "batch_num")
        batchColumn = int(i);
    mysql_free_result(meta);

    // Longer values are counted by their length and truncated in the buffer.
    std::vector<std::vector<char>> buffers(columns, std::vector<char>(1 << 16));
    std::vector<unsigned long> lengths(columns);
    std::vector<my_bool> nulls(columns), errors(columns);
    std::vector<MYSQL_BIND> results(columns);
    for (unsigned i = 0; i < columns; ++i) {
      results[i] = MYSQL_BIND{};
      // Every column is fetched as a string, so lengths[i] holds the value's byte length whatever
      // its SQL type.
      results[i].buffer_type = MYSQL_TYPE_STRING;
      results[i].buffer = buffers[i].data();
      results[i].buffer_length = buffers[i].size();
      results[i].length = &lengths[i];
      results[i].is_null = &nulls[i];
      results[i].error = &errors[i];
    }
    std::string last;
    unsigned long lastLength = 0;
    MYSQL_BIND param{};
    param.buffer_type = MYSQL_TYPE_STRING;
    param.length = &lastLength;
    qint64 bytes = 0;
    cards = 0;
    for (;;) {
      // The parameter is bound again before each execution because assigning to last can move
      // last.data().
      lastLength = (unsigned long)last.size();
      param.buffer = last.data();
      param.buffer_length = lastLength;
      if (mysql_stmt_bind_param(stmt, &param)) die("bind", mysql_stmt_error(stmt));
      if (mysql_stmt_execute(stmt)) die("execute", mysql_stmt_error(stmt));
      if (mysql_stmt_bind_result(stmt, results.data())) die("bind result", mysql_stmt_error(stmt));
      int rows = 0;
      int status;
      // A truncated fetch still counts as a row, since lengths keeps the full value length.
      while ((status = mysql_stmt_fetch(stmt)) == 0 || status == MYSQL_DATA_TRUNCATED) {
        for (unsigned i = 0; i < columns; ++i) bytes += nulls[i] ? 0 : qint64(lengths[i]);
        last.assign(buffers[size_t(batchColumn)].data(), lengths[size_t(batchColumn)]);
        ++rows;
      }
      // Any status other than the end of the data ends the program.
      if (status != MYSQL_NO_DATA) die("fetch", mysql_stmt_error(stmt));
      // The result set is freed before the statement is executed again.
      mysql_stmt_free_result(stmt);
      cards += rows;
      // The loop stops on the first empty page: 250 rows run as pages of 100, 100 and 50, then one
      // empty page, four executions in all.
      if (rows == 0) break;
    }
    mysql_stmt_close(stmt);
    return bytes;
  }

 private:
  MYSQL *m_mysql = nullptr;
};

// Counts only the calling thread's CPU time, so work done on other threads is left out.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall time of run in ms; cpu receives this thread's CPU time in ms.
double millis(const std::function<void()> &run, double *cpu = nullptr) {
  QElapsedTimer timer;
  // The CPU reading is taken before the timer starts and after run returns, so both figures cover
  // the same call.
  const double cpuStart = threadCpuMs();
  timer.start();
  run();
  if (cpu) *cpu = threadCpuMs() - cpuStart;
  return double(timer.nsecsElapsed()) / 1e6;
}

// Mean time of one call in microseconds over calls runs.
double micros(int calls, const std::function<void(int)> &run) {
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < calls; ++i) run(i);
  // Total nanoseconds / 1e3 gives microseconds, then divided by calls: 2,000,000 ns over 1000
  // calls is 2.00 us.
  return double(timer.nsecsElapsed()) / 1e3 / calls;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // With an even count this picks the upper middle value; with kRuns = 5 it is index 2 of the
  // sorted five.
  return values[values.size() / 2];
}

void benchFlagLabels(TTechCards &cards) {
  std::vector<TCoveredYarn *> yarns;
  // Collects both yarn slots of every card, skipping the null ones.
  for (int c = 0; c < cards.Count(); ++c)
    for (int i = 0; i < 2; ++i)
      if (TCoveredYarn *y = cards.At(c)->Yarn(i)) yarns.push_back(y);
  // The fixed seed draws the same 1000 yarns, repeats possible, on every run, so runs can be
  // compared.
  QRandomGenerator random(7);
  std::vector<TCoveredYarn *> sample;
  for (int i = 0; i < 1000; ++i) sample.push_back(yarns[random.bounded(int(yarns.size()))]);
  // The keys are read before timing, so the timed loops measure only the questions on the card
  // list.
  std::vector<QString> labels, specs, flags, tubes;
  for (TCoveredYarn *y : sample) {
    labels.push_back(y->FlagLabel());
    specs.push_back(y->TwistSpec());
    flags.push_back(y->Flag());
    tubes.push_back(y->TubeSpec());
  }
  const int n = int(sample.size());
  // This first call is timed on its own, so the per-call means below leave out whatever that first
  // question builds.
  std::printf("flag-label index built by the first question: %.2f ms\n",
              millis([&] { cards.CountConflictingLabels(); }));
  std::printf("  FlagLabelConflict                %9.2f us\n",
              micros(n, [&](int i) { cards.FlagLabelConflict(labels[size_t(i)]); }));
  std::printf("  FlagLabelUsed                    %9.2f us\n",
              micros(n, [&](int i) { cards.FlagLabelUsed(flags[size_t(i)], tubes[size_t(i)]); }));
  std::printf("  FlagLabelUsedWithOtherSpec       %9.2f us\n", micros(n, [&](int i) {
                cards.FlagLabelUsedWithOtherSpec(labels[size_t(i)], specs[size_t(i)]);
              }));
  std::printf("  FindLatestSameFullLabelWithFlag  %9.2f us\n",
              micros(n, [&](int i) { cards.FindLatestSameFullLabelWithFlag(sample[size_t(i)]); }));
  std::printf("  ListYarnsByFlagLabel             %9.2f us\n", micros(n, [&](int i) {
                TStringList<TCoveredYarn *> lines;
                cards.ListYarnsByFlagLabel(labels[size_t(i)], lines);
              }));
  std::printf("  CountConflictingLabels           %9.2f us\n",
              micros(100, [&](int) { cards.CountConflictingLabels(); }));
  TStringList<> conflicts;
  const double listTime = micros(100, [&](int) { cards.ListConflictingLabels(conflicts); });
  std::printf("  ListConflictingLabels            %9.2f us (%d labels)\n", listTime,
              conflicts.Count());
  // Each call sets a different flag and then restores the old one, so the list ends unchanged and
  // each mean covers two SetFlag calls.
  std::printf("  SetFlag (index kept true)        %9.2f us\n", micros(n, [&](int i) {
                TCoveredYarn *y = sample[size_t(i)];
                const QString flag = y->Flag();
                y->SetFlag(QStringLiteral("基准"));
                y->SetFlag(flag);
              }));
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  InitIdentity();
  const TDeploymentSettings &settings = TDeploymentSettings::Current();
  TTechCards &cards = TechCards();  // definitions and column list, not timed

  // Memory first, before the reference's buffers come and go: the first
  // list against the resident memory before it, then the peak of reloads,
  // during which the old list stays until the new one is read.
  const long base = residentKiB();
  cards.LoadAll();
  // The growth of resident memory from the first load, taken as the size of one loaded list.
  const long oneList = residentKiB() - base;
  std::vector<double> peaks;
  for (int run = 0; run < kRuns; ++run) {
    // The peak is lowered before each reload, so peakKiB covers only that reload, measured from
    // the same base.
    resetPeak();
    cards.LoadAll();
    peaks.push_back(double(peakKiB() - base));
  }

  TReference reference(settings.erpDb);
  int referenceCards = 0;
  // The warm-up's bytes are replaced by each timed run, so the printed count is the last run's
  // count.
  qint64 bytes = reference.Run(cards.ColumnList(), referenceCards);  // warm-up
  std::vector<double> referenceTimes, loadTimes, referenceCpu, loadCpu;
  // The reference and LoadAll alternate within each run, so both see the server in a similar
  // state.
  for (int run = 0; run < kRuns; ++run) {
    double cpu = 0;
    referenceTimes.push_back(
        millis([&] { bytes = reference.Run(cards.ColumnList(), referenceCards); }, &cpu));
    referenceCpu.push_back(cpu);
    loadTimes.push_back(millis([&] { cards.LoadAll(); }, &cpu));
    loadCpu.push_back(cpu);
  }
  const double referenceMs = median(referenceTimes), loadMs = median(loadTimes);
  // KiB times 1024 gives bytes: a list of 120,000 KiB is 122.9 MB, or 1.23 times 100 MB fetched.
  const double fetched = double(bytes), listBytes = double(oneList) * 1024,
               peakBytes = median(peaks) * 1024;
  std::printf("cards: %d (reference %d), bytes fetched: %.1f MB\n", cards.Count(), referenceCards,
              fetched / 1e6);
  std::printf("reference (C client, prepared, into nothing): %8.1f ms (client CPU %.1f ms)\n",
              referenceMs, median(referenceCpu));
  std::printf(
      "TechCards().LoadAll():                        %8.1f ms (calling thread CPU %.1f ms)\n",
      loadMs, median(loadCpu));
  std::printf("ratio LoadAll / reference: %.2f (goal <= 1.5; medians of %d)\n",
              loadMs / referenceMs, kRuns);
  std::printf("one loaded list: %.1f MB = %.2f x bytes fetched (goal <= 1.0)\n", listBytes / 1e6,
              listBytes / fetched);
  std::printf("peak during a reload: %.1f MB = %.2f x bytes fetched (goal <= 1.7; median of %d)\n",
              peakBytes / 1e6, peakBytes / fetched, kRuns);
  // The flag-label questions run on the list left by the last timed LoadAll.
  benchFlagLabels(cards);
  return 0;
}

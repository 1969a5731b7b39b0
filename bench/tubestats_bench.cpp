// Times one fill of the monthly tube statistics page (the ERP query, the
// computation, the grid and the chart; the chart's axes made once) against
// the query alone (the same statement through the program's query class,
// every row's four values read) in the same run: one warm-up, then the
// median of five. The databases the deployment settings name (KORVANE_*)
// hold the demo data with 50,000 cards (bench/run-tubestats makes them);
// the bench adds a month of 30 plan days with 500 details each, on 400 cards
// spread over 8 tube kinds.
#include <QApplication>
#include <QElapsedTimer>
#include <QTableWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "cards/techcards.h"
#include "core/identity.h"
#include "data/dm.h"
#include "data/transactionquery.h"
#include "production/machines.h"
#include "production/nylontubestats.h"
#include "ui/ltplan/nylontubestatschart.h"
#include "ui/ltplan/nylontubestatsgrid.h"

namespace {

constexpr int kDays = 30;
constexpr int kDetailsPerDay = 500;
constexpr int kCards = 400;
constexpr int kRuns = 5;
const QDate kMonth(2031, 3, 1);
const char *const kTubeSpecs[] = {"4", "5", "6", "7", "8", "9", "10", "12"};

void Exec(const QString &sql) {
  auto query = fmDM().NewErpQuery();
  query->SetSQL(sql);
  query->ExecSQL();
}

std::vector<qint64> Ids(const QString &sql) {
  std::vector<qint64> ids;
  auto query = fmDM().NewErpQuery();
  query->SetSQL(sql);
  query->Open();
  for (; !query->Eof(); query->Next()) ids.push_back(query->AsInt(0));
  return ids;
}

// The month's plans: 8 tube kinds on kCards cards, details spread over the
// ERP's machines. Bench data only: every value is a number made here.
void MakeMonth() {
  // A second run on the same databases reuses the month.
  if (Ids(QStringLiteral("select count(*) from ct_plan where date_time >= '%1'")
              .arg(kMonth.toString(Qt::ISODate)))[0] > 0)
    return;
  const std::vector<qint64> cards =
      Ids(QStringLiteral("select id from ct_technology order by id limit %1").arg(kCards));
  const std::vector<qint64> machines = Ids(QStringLiteral("select id from ct_machine order by id"));
  if (cards.size() < size_t(kCards) || machines.empty()) {
    std::fprintf(stderr, "the ERP needs %d cards and some machines\n", kCards);
    std::exit(1);
  }
  for (size_t i = 0; i < cards.size(); ++i)
    Exec(QStringLiteral("update ct_technology set parameters_json = "
                        "json_set(parameters_json, '$.p32', '%1') where id = %2")
             .arg(QLatin1String(kTubeSpecs[i % 8]))
             .arg(cards[i]));
  const qint64 firstPlan = Ids(QStringLiteral("select ifnull(max(id), 0) + 1 from ct_plan"))[0];
  qint64 detail = Ids(QStringLiteral("select ifnull(max(id), 0) + 1 from ct_plan_detail"))[0];
  for (int d = 0; d < kDays; ++d) {
    const qint64 plan = firstPlan + d;
    Exec(QStringLiteral("insert into ct_plan(id, name, date_time) values (%1, 'bench', '%2')")
             .arg(plan)
             .arg(kMonth.addDays(d).toString(Qt::ISODate)));
    QStringList rows;
    for (int k = 0; k < kDetailsPerDay; ++k, ++detail)
      rows.append(QStringLiteral("(%1, %2, %3, %4, 14, 2)")
                      .arg(detail)
                      .arg(plan)
                      .arg(machines[size_t(k) % machines.size()])
                      .arg(cards[size_t(k * 7 + d) % cards.size()]));
    Exec(QStringLiteral("insert into ct_plan_detail(id, plan_id, machine_id, "
                        "plan_action_technology_id, plan_action_status, is_need_stock) values ") +
         rows.join(','));
  }
}

// The statement of the fill, every row read as the fill reads it.
qint64 QueryAlone() {
  auto query = fmDM().NewErpQuery();
  query->SetSQL(QStringLiteral(
      "select p.`date_time`, d.plan_action_technology_id, concat('BF', m.number), d.id "
      "from ct_plan p join ct_plan_detail d on ((d.plan_id=p.id) and (d.is_need_stock=2)) "
      "join ct_machine m on m.id = d.machine_id "
      "where (p.`date_time` >= :d0) and (p.`date_time` < :d1)"));
  const TNylonTubeStats layout(kMonth);
  query->SetDateTime("d0", layout.D0().startOfDay());
  query->SetDateTime("d1", layout.D1().startOfDay());
  query->Open();
  qint64 sum = 0;
  for (; !query->Eof(); query->Next())
    sum += query->AsDate(0).day() + query->AsInt(1) + query->AsString(2).size() + query->AsInt(3);
  return sum;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(const std::function<void()> &work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char *argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitIdentity();
  MakeMonth();
  BFMachines().Load();
  const double load = Ms([] { TechCards().LoadAll(); });
  std::printf("cards loaded: %d in %.0f ms\n", TechCards().Count(), load);

  QTableWidget grid;
  TNylonTubeStatsGrid::Setup(grid);
  TNylonTubeStatsChart chart;
  chart.resize(1300, 360);
  std::vector<double> query, fill, compute, shown;
  for (int run = 0; run <= kRuns; ++run) {  // run 0 warms up
    qint64 sink = 0;
    const double q = Ms([&] { sink = QueryAlone(); });
    TNylonTubeStats stats(kMonth);
    const double c = Ms([&] { stats.Fill(); });
    const double s = Ms([&] {
      TNylonTubeStatsGrid::Fill(grid, stats, false);
      chart.Show(stats);
    });
    if (run == 0) {
      std::printf("details: %d, tube kinds: %d, month total: %s (check %lld)\n",
                  kDays * kDetailsPerDay, int(stats.Rows().size()),
                  qPrintable(stats.Total().Text(stats.MonthColumn())), (long long)sink);
      continue;
    }
    query.push_back(q);
    compute.push_back(c);
    shown.push_back(s);
    fill.push_back(c + s);
  }
  const double q = Median(query), f = Median(fill);
  std::printf("query alone:            %8.1f ms (median of %d)\n", q, kRuns);
  std::printf("fill: query + compute:  %8.1f ms\n", Median(compute));
  std::printf("      grid + chart:     %8.1f ms\n", Median(shown));
  std::printf("      whole fill:       %8.1f ms\n", f);
  std::printf("fill / query alone:     %8.2f  (goal <= 1.50)\n", f / q);
  return 0;
}

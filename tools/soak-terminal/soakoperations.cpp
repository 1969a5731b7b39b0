#include "soak-terminal/soakoperations.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <vector>

#include "cards/coveredyarn.h"
#include "cards/techcard.h"
#include "cards/techcards.h"
#include "core/messagebox.h"
#include "data/actinguser.h"
#include "data/sqlerror.h"
#include "gui/printpreviewer.h"
#include "production/bfplanrows.h"
#include "production/machines.h"
#include "production/nylontubestats.h"
#include "production/planprint.h"
#include "production/plansheets.h"
#include "report/sheetreport.h"

namespace {

const QString kSoakLogin = QStringLiteral("soak");
const QString kEmptyPlan = QStringLiteral("计划是空的，不能打印");
const QString kCannotPrint = QStringLiteral("唔，遇到点意外，无法打印");
const QString kNoPrinter = QStringLiteral("no printer queue (--printer or KORVANE_TEST_PRINTER)");
const QString kUnknownPrinter = QStringLiteral("no printer queue named %1");
const QString kNoYarn = QStringLiteral("no covered yarn without a flag in the card list");
const QString kNoCard = QStringLiteral("no running card in the card list");
const QString kNoFreeFlag = QStringLiteral("every flag of the soak's set is taken for this tube");
const QString kRefused = QStringLiteral("the program refused without a message");
// Flags the soak puts on a yarn for a moment; one the tube size does not use yet.
const QStringList kSoakFlags = {QStringLiteral("紫"), QStringLiteral("橙"), QStringLiteral("粉"),
                                QStringLiteral("青"), QStringLiteral("金"), QStringLiteral("银")};

const QStringList kSoakLeaders = {QStringLiteral("张三"), QStringLiteral("李四"),
                                  QStringLiteral("王五")};

QString g_lastMessage;
QStringList g_shown;  // the boxes of the running operation not yet journaled

// What a false answer of the program means: the box it showed.
[[noreturn]] void Refused() {
  throw EKorvaneError(g_lastMessage.isEmpty() ? kRefused : g_lastMessage);
}

// A box shown by a change that still succeeded (a change the operation log
// missed) goes into the line's notes, where the checker counts it.
void KeepShown(TTouched &touched) {
  touched.notes += g_shown;
  g_shown.clear();
}

void StartChange() {
  g_lastMessage.clear();
  g_shown.clear();
}

TTechCards &LoadedCards() {
  TTechCards &cards = TechCards();
  if (cards.Count() == 0) cards.LoadAll();
  return cards;
}

template <typename T>
T *Pick(const std::vector<T *> &candidates, std::mt19937 &random, const QString &none) {
  if (candidates.empty()) throw ESoakSkipped(none);
  std::uniform_int_distribution<size_t> index(0, candidates.size() - 1);
  return candidates[index(random)];
}

// Prepares the sheet's pages and spools them as one job, as the preview
// window's print button does; false with the reason in *error.
bool Spool(const TPlanSheet &sheet, const TReportLayout &layout, QPrinter &printer,
           QString *error) {
  auto report = TSheetReport::ForPlan(sheet, layout);
  if (!report->Prepare()) {
    *error = kCannotPrint;
    return false;
  }
  TReport &pages = report->Report();
  printer.setFullPage(true);
  printer.setPageLayout(pages.DevicePageLayout());
  return SpoolPages(
      printer, 1, pages.PageCount(),
      [&pages](int index, QPainter &painter, const QRectF &area) {
        pages.RenderPage(index, painter, area);
      },
      error);
}

}  // namespace

void InstallHeadlessSession(const QString &computerName) {
  InstallMessageBoxHandler([](const MessageRequest &request) {
    g_lastMessage = request.text;
    g_shown.append(request.text);
    return request.defaultButton;
  });
  InstallActingUserProvider([computerName] {
    return TActingUser{kSoakLogin, computerName, computerName};
  });
}

TSoakOperations::TSoakOperations(const TSoakOptions &options, std::mt19937 &random)
    : m_options(options), m_random(random) {}

void TSoakOperations::LoadPlanDay(const QDate &date, TTouched &touched) {
  g_lastMessage.clear();
  touched.date = date;
  BFMachines().Load();
  // The plans keep their sink and may report later (a print): the notes
  // live as long as they do.
  m_notes.clear();
  TPlanDay day = TPlanDay::Load(date, m_options.workshop, m_options.filter,
                                [this](const QString &text) { m_notes.append(text); });
  m_day = std::move(day);
  touched.notes = m_notes;
  touched.version = int(m_day.BFPlan->PlanNum());
  touched.printNum = int(m_day.BFPlan->PrintNum());
}

// The day is shown first, then printed from the screen's sheet.
void TSoakOperations::PrintPlan(const QDate &date, TTouched &touched) {
  if (m_options.printer.isEmpty()) throw EKorvaneError(kNoPrinter);
  LoadPlanDay(date, touched);
  const TBFPlanRows bfRows(*m_day.BFPlan, false);
  TPlanSheet sheet = TPlanSheet::FromPlans(*m_day.BFPlan, *m_day.LTPlan, bfRows, m_options.filter,
                                           m_options.workshop);
  if (sheet.rows.empty()) throw ESoakSkipped(kEmptyPlan);
  FillAttendance(sheet);
  touched.leaders = QStringList(sheet.leaders.cbegin(), sheet.leaders.cend());
  touched.headCounts = QStringList(sheet.headCounts.cbegin(), sheet.headCounts.cend());
  const TReportLayout layout = LoadSheetLayout(TPlanSheet::kTemplateName, PlanSheetFile());
  // Qt gives no CUPS job id: the document name tells the jobs apart.
  touched.jobName = NextJobName();
  QPrinter printer(QPrinter::HighResolution);
  printer.setPrinterName(m_options.printer);
  // Qt keeps the previous printer for a name it does not know: the job
  // would go to another queue.
  if (printer.printerName() != m_options.printer)
    throw EKorvaneError(kUnknownPrinter.arg(m_options.printer));
  printer.setDocName(touched.jobName);
  QString error;
  const bool spooled = TPlanPrint(*m_day.BFPlan, *m_day.LTPlan, m_options.workshop)
                           .Run(sheet, [&](const TPlanSheet &numbered) {
                             return Spool(numbered, layout, printer, &error);
                           });
  if (!spooled) throw EKorvaneError(error);
  touched.printNum = int(m_day.BFPlan->PrintNum());
}

// The shift leaders and head counts, as typed into the attendance panel
// before printing: a few leaders, so terminals meet on the same records.
void TSoakOperations::FillAttendance(TPlanSheet &sheet) {
  std::uniform_int_distribution<int> leader(0, int(kSoakLeaders.size()) - 1);
  std::uniform_int_distribution<int> heads(1, 30);
  for (size_t k = 0; k < sheet.leaders.size() && k < sheet.headCounts.size(); ++k) {
    sheet.leaders[k] = kSoakLeaders[leader(m_random)];
    sheet.headCounts[k] = QString::number(heads(m_random));
  }
}

QString TSoakOperations::NextJobName() {
  return QStringLiteral("%1-%2").arg(m_options.name).arg(++m_jobs);
}

TCoveredYarn *TSoakOperations::PickYarnWithoutFlag() {
  TTechCards &cards = LoadedCards();
  std::vector<TCoveredYarn *> yarns;
  for (int c = 0; c < cards.Count(); ++c)
    for (int i = 0; i < 2; ++i)
      if (cards.At(c)->HasYarnNoFlag(i)) yarns.push_back(cards.At(c)->Yarn(i));
  return Pick(yarns, m_random, kNoYarn);
}

QString TSoakOperations::FreeFlagFor(const TTechCard &card) const {
  for (const QString &flag : kSoakFlags)
    if (!TechCards().FlagLabelUsed(flag, card.TubeSpec())) return flag;
  throw ESoakSkipped(kNoFreeFlag);
}

// Two user actions, each its own operation-log group: set, then clear.
void TSoakOperations::AssignAndClearFlag(TTouched &touched) {
  StartChange();
  TCoveredYarn *yarn = PickYarnWithoutFlag();
  TTechCard *card = yarn->Card();
  touched.cardId = card->Id();
  const QString before = yarn->Flag();
  yarn->SetFlag(FreeFlagFor(*card));
  if (!yarn->SaveFlag()) {
    yarn->SetFlag(before);  // the editor drops an edit that was not saved
    Refused();
  }
  KeepShown(touched);
  yarn->ClearFlag();
  if (!yarn->SaveFlag()) Refused();
  KeepShown(touched);
}

TTechCard *TSoakOperations::PickRunningCard() {
  TTechCards &cards = LoadedCards();
  std::vector<TTechCard *> running;
  for (int c = 0; c < cards.Count(); ++c)
    if (!cards.At(c)->Outdated()) running.push_back(cards.At(c));
  return Pick(running, m_random, kNoCard);
}

void TSoakOperations::StopAndResumeCard(TTouched &touched) {
  StartChange();
  TTechCard *card = PickRunningCard();
  touched.cardId = card->Id();
  if (!card->SetOutdated(true)) Refused();
  KeepShown(touched);
  if (!card->SetOutdated(false)) Refused();
  KeepShown(touched);
}

void TSoakOperations::FillStatistics(const QDate &date, TTouched &touched) {
  g_lastMessage.clear();
  touched.date = date;
  BFMachines().Load();
  TNylonTubeStats stats(date);
  stats.Fill(m_options.filter);
}

void TSoakOperations::ReloadCards(TTouched &) {
  g_lastMessage.clear();
  TechCards().LoadAll();
}

/*
 * Builds the plan screens' texts from plan objects. PlanStatusText fills the day's status line
 * from the error count and the winding plan's counts. PrintStatusOf picks the print label's
 * caption, colours and weight from the covering plan's print state.
 */
#include "production/planstatus.h"

#include "production/bfplan.h"
#include "core/format.h"
#include "production/ltplan.h"
#include "core/utilities.h"

namespace {

const QString kStatusLine =
    QStringLiteral("包覆有%d台数据错误；需备管机台数：%d；锦纶品种数：%d；备管量：%s");
const QString kPrintedChanged =
    QStringLiteral(" 络筒生产计划已打印%d次，自上次打印后，包覆计划有变化 ");
const QString kPrintedUnchanged =
    QStringLiteral(" 络筒生产计划已打印%d次，自上次打印后，包覆计划无变化 ");
const QString kNeverPrinted = QStringLiteral(" 络筒生产计划未曾打印 ");

}  // namespace

QString PlanStatusText(int bfErrorCount, const TLTPlan &ltPlan) {
  return Format(kStatusLine, {bfErrorCount, ltPlan.MachineCount(), ltPlan.TubeKindCount(),
                              FormatThousands(ltPlan.TotalTubes())});
}

TPrintStatus PrintStatusOf(const TBFPlan &bfPlan) {
  // An unprinted plan gets a fixed caption with no print count, black font and normal weight.
  if (!bfPlan.Printed()) return {kNeverPrinted, {166, 202, 240}, {0, 0, 0}, false};
  if (bfPlan.ChangedAfterPrint())
    return {Format(kPrintedChanged, {int(bfPlan.PrintNum())}), {255, 0, 0}, {255, 255, 0}, true};
  return {Format(kPrintedUnchanged, {int(bfPlan.PrintNum())}), {0, 128, 0}, {255, 255, 255}, false};
}

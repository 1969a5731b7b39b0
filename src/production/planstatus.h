#pragma once
// What the winding plan screens show about the day as a whole, computed
// without widgets: the status line under the plan pages and the print
// status label. Colours are plain RGB triples; the screens turn them into
// their own colour type.
#include <QString>

class TBFPlan;
class TLTPlan;

struct TRgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const TRgb &other) const = default;
};

// "包覆有%d台数据错误；需备管机台数：%d；锦纶品种数：%d；备管量：%s" with the
// covering-plan error count and the winding plan's machines, tube kinds and
// tubes (thousands separated).
QString PlanStatusText(int bfErrorCount, const TLTPlan &ltPlan);

// The print status label of the covering plan: caption (one blank at each
// end) and colours, as the plan holds its print state.
struct TPrintStatus {
  QString Caption;
  TRgb Background;
  TRgb Font;
  bool Bold = false;
};
TPrintStatus PrintStatusOf(const TBFPlan &bfPlan);

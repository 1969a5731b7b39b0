#pragma once
// Printing the winding plan's two sheets from the module: the layout from
// the templates table (refreshed from template/), the preview window, and
// for the plan sheet the print recorded as one unit (TPlanPrint).
#include <QString>

class QWidget;
class TBFPlan;
class TLTPlan;
class TPlanSheet;
class TTubeSheet;

// Shows the plan sheet (numbered as the next print) in the preview window;
// a print from there is recorded. True when a print was recorded.
bool PreviewPlanSheet(const TPlanSheet &sheet, TBFPlan &bfPlan, TLTPlan &ltPlan,
                      const QString &workshop, QWidget *parent);
// Shows the tube sheet; its prints are not recorded.
void PreviewTubeSheet(const TTubeSheet &sheet, QWidget *parent);

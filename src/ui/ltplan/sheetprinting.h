#pragma once
// Printing the winding plan's two sheets from the module: the layout from
// the templates table (refreshed from template/), the preview window, and
// for the plan sheet the print recorded as one unit (TPlanPrint).
#include <QString>
#include <QStringList>

class QWidget;
class TBFPlan;
class TLTPlan;
class TPlanSheet;
class TTubeSheet;

// Shows the plan sheet (numbered as the next print) in the preview window;
// a print from there is recorded. True when a print was recorded.
// programRemark: the remark lines the program wrote into the memo; after a
// print they follow the plan (TPlanSheet::FollowPrintedPlan) and are
// renewed here, so the next print from the same preview, and the screen,
// no longer repeat a change notice the print made stale.
bool PreviewPlanSheet(const TPlanSheet &sheet, TBFPlan &bfPlan, TLTPlan &ltPlan,
                      const QString &workshop, QStringList &programRemark, QWidget *parent);
// Shows the tube sheet; its prints are not recorded.
void PreviewTubeSheet(const TTubeSheet &sheet, QWidget *parent);

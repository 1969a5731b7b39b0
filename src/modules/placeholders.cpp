/*
 * Registers modules whose screens are not built as plain TfrmModuleBase frames; each factory
 * captures the caption, so the frame's title matches the button.
 */
#include "modules/placeholders.h"

#include "modules/appmodules.h"

namespace {
void RegisterPlainModule(const char *className, const QString &caption, const QString &privileges,
                         const QString &iconName) {
  // needsProductionData is omitted and keeps its default, true.
  AppModules().RegisterModule(TModuleClass{
      QString::fromLatin1(className), &TfrmModuleBase::staticMetaObject, caption, privileges,
      iconName, [caption](QWidget *parent) { return new TfrmModuleBase(caption, parent); }});
}
}  // namespace

void registerLTPlanModule() {
  RegisterPlainModule(
      "TfrmLTPlanManager", QStringLiteral("络筒计划"),
      QStringLiteral("络筒计划.,络筒计划.新建计划,络筒计划.修改计划,络筒计划.删除计划"),
      QStringLiteral("PLAN_MANAGER_ICON"));
}

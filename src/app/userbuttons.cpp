/*
 * Ties the module buttons to the user session: the buttons and the work area are set up once, then
 * the buttons are enabled by privilege from a freshly reloaded session.
 */
#include "app/userbuttons.h"

#include <QAbstractButton>

#include "modules/appmodules.h"
#include "users/usersession.h"

void UpdateModuleButtons() {
  UserSession().Reload();
  AppModules().UpdateButtons([](const QString &privilege) { return HasPrivilege(privilege); });
}

bool LogInWithModuleButtons(const QString &loginId, QWidget *buttonPanel, QWidget *workArea,
                            int buttonHeight) {
  TAppModules &modules = AppModules();
  modules.SetWorkArea(workArea);
  QAbstractButton *first = modules.ModuleButton(0);
  // Buttons are rebuilt only when none exist or button 0 sits in another panel; later logins into
  // the same panel reuse them.
  if (!first || first->parentWidget() != buttonPanel)
    modules.BuildButtons(buttonPanel, buttonHeight,
                         [](int index) { AppModules().ShowModule(index); });
  TUserSession &session = UserSession();
  session.LoadByLoginID(loginId);
  if (!session.Exists || session.LoginForbidden) {
    modules.DisableButtons();
    return false;
  }
  UpdateModuleButtons();
  return true;
}

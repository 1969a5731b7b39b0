#pragma once
// TfrmMyAccount: the work module "我的帐户". The logged-in user changes their
// display name and password and binds a new badge card by swiping it; the
// built-in administrator cannot change the name. Every user may open it.
// The row is read afresh when the module loads; saving writes through
// UserSession().SaveAccount(), which refuses a row changed or deleted on
// another terminal since, and closes the module.
#include <memory>

#include "modules/modulebase.h"

namespace Ui {
class frmMyAccount;
}

class TfrmMyAccount : public TfrmModuleBase {
  Q_OBJECT
 public:
  explicit TfrmMyAccount(QWidget *parent = nullptr);
  ~TfrmMyAccount() override;

  static QString ModuleCaption();
  static QString ModulePrivileges();
  static QString ModuleIconName();
  static bool NeedsProductionData() { return false; }

  void LoadButtonGlyphs() override;
  void LoadData() override;
  void CardSwiped(const QString &cardNumber) override;

 public slots:
  void leUserNameEditingDone();
  void lePasswdEditingDone();
  void lePasswd2EditingDone();
  void bbtSaveClick();
  void bbtCancelClick();

 private:
  void UpdateSaveState();
  bool PasswordsMismatch() const;

  std::unique_ptr<Ui::frmMyAccount> ui;
};

void registerMyAccountModule();

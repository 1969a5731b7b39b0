#pragma once
// TfrmUserManager: the work module "用户管理". Lists the terminal's users
// (never the built-in administrator), creates, edits and deletes them,
// forbids a user to log in, assigns a badge card by a swipe and assigns
// privileges by ticking them in a tree built from every registered module's
// privilege list. The list is read once per load; each change is written
// back at once (TUserTable) and refused when another terminal changed the
// row meanwhile, leaving the edit open.
#include <memory>

#include "modules/modulebase.h"
#include "users/usertable.h"

namespace Ui {
class frmUserManager;
}

class TfrmUserManager : public TfrmModuleBase {
  Q_OBJECT
 public:
  enum EditModes { NotLoaded = 0, Browsing = 1, Creating = 2, Editing = 3 };

  explicit TfrmUserManager(QWidget *parent = nullptr);
  ~TfrmUserManager() override;

  static QString ModuleCaption();
  static QString ModulePrivileges();
  static QString ModuleIconName();
  static bool NeedsProductionData() { return false; }

  void LoadData() override;
  // While creating or editing, the card number goes into "卡号".
  void CardSwiped(const QString &cardNumber) override;

  int EditMode() const { return m_editMode; }
  // The selected row as read, or null.
  const TUserRow *CurrentRow() const;

 public slots:
  void sbtNewUserClick();
  void sbtEditUserClick();
  void sbtDelUserClick();
  void sbtSaveClick();
  void sbtDiscardChangeClick();
  void dbchbLoginForbiddenClick(bool checked);
  void qryUsersAfterScroll();

 private:
  void SetEditMode(int mode);
  void UpdateActionButtons();
  void FillGrid();
  void FillGridRow(int row, const TUserRow &user);
  // A forbidden user's row is red with yellow text.
  void PaintRow(int row, bool forbidden);
  void SelectRow(int row);
  void ShowRow(const TUserRow *user);
  // The row as the detail fields now describe it.
  TUserRow EditedRow() const;
  QString EditedLoginId() const;
  bool CurrentRowIsAdmin() const;

  std::unique_ptr<Ui::frmUserManager> ui;
  QList<TUserRow> m_rows;  // grid row i shows m_rows[i]
  int m_editMode = NotLoaded;
  bool m_mayCreate = false;
  bool m_mayEdit = false;
  bool m_mayDelete = false;
};

void registerUserManagerModule();

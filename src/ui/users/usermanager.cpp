/*
 * Shows the users in a grid that mirrors m_rows row for row, with the selected row's details and
 * privilege tree beside it. An edit mode drives the screen. Loading passes through NotLoaded into
 * Browsing. New and Edit move to Creating or Editing, which lock the grid and open the fields.
 * Save or Discard returns to Browsing. The user's privileges decide which action buttons are
 * usable. Saving writes one row through TUserTable, keeps the returned row in m_rows and repaints
 * that grid row.
 */
#include "ui/users/usermanager.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

#include "core/commatext.h"
#include "core/format.h"
#include "core/messagebox.h"
#include "modules/appmodules.h"
#include "ui/users/widgetlook.h"
#include "ui_usermanager.h"
#include "users/password.h"
#include "users/privilegenames.h"
#include "users/usersession.h"

namespace {
const QString kCaption = QStringLiteral("用户管理");
const QString kIconName = QStringLiteral("USER_MANAGER_ICON");
const QString kNewUserPrivilege = QStringLiteral("用户管理.新建用户");
const QString kEditUserPrivilege = QStringLiteral("用户管理.修改用户");
const QString kDelUserPrivilege = QStringLiteral("用户管理.删除用户");
const QString kNotAuthorised = QStringLiteral("功能未授权");
// Format fills %s with the login id.
const QString kConfirmDelete = QStringLiteral("确定要删除用户[%s]吗？");
const QString kConfirmDeleteCaption = QStringLiteral("提示");
const QString kConfirmForbidSelf = QStringLiteral("确定要禁止自己登录吗？");
const QString kLoginIdMissing = QStringLiteral("登录名不能为空");
const QString kUserNameMissing = QStringLiteral("姓名不能为空");
const QString kAdminReserved = QStringLiteral("登录名[%s]是系统管理员专用的，不能用于新用户");
const QString kForbiddenMark = QStringLiteral("X");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Order matches the texts array in FillGridRow and kColumnWidths.
enum Column {
  ColUserName,
  ColLoginId,
  ColCardId,
  ColForbidden,
  ColLastLoginTime,
  ColLastLoginClient
};
const int kColumnWidths[] = {150, 150, 220, 48, 180, 240};

const QColor kForbiddenBack(255, 0, 0);
const QColor kForbiddenBackSelected(128, 0, 0);
const QColor kForbiddenText(255, 255, 0);
const QColor kCream(255, 251, 240);

// Forbidden users' rows: red (dark red when selected) with yellow text. The
// items carry the red and the yellow; the selected shade is drawn here.
class TUserRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Only a selected cell whose item carries the forbidden red is drawn differently: the selected
  // state is dropped and the darker red put in its place. The row thus stays red while selected
  // instead of taking the selection colour.
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    QStyleOptionViewItem cell(option);
    // initStyleOption copies the item's background role into backgroundBrush, which the check
    // below reads.
    initStyleOption(&cell, index);
    if (!(cell.state & QStyle::State_Selected) || cell.backgroundBrush.color() != kForbiddenBack) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    cell.state &= ~QStyle::State_Selected;
    cell.backgroundBrush = kForbiddenBackSelected;
    const QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
  }
};

QString ForbiddenText(const TUserRow &user) {
  return user.Forbidden() ? kForbiddenMark : QString();
}
}  // namespace

TfrmUserManager::TfrmUserManager(QWidget *parent)
    : TfrmModuleBase(ModuleCaption(), parent), ui(std::make_unique<Ui::frmUserManager>()) {
  setObjectName(QStringLiteral("frmUserManager"));
  auto *content = new QWidget;
  // The form is built on a separate widget that the module base places in its work area.
  ui->setupUi(content);
  SetWorkAreaContent(content);
  // The grid must not have more columns than kColumnWidths has entries.
  for (int column = 0; column < ui->dgUsers->columnCount(); ++column)
    ui->dgUsers->setColumnWidth(column, kColumnWidths[column]);
  ui->dgUsers->setItemDelegate(new TUserRowDelegate(ui->dgUsers));
  ui->dbePassword->setEchoMode(QLineEdit::Password);

  connect(ui->sbtNewUser, &QToolButton::clicked, this, &TfrmUserManager::sbtNewUserClick);
  connect(ui->sbtEditUser, &QToolButton::clicked, this, &TfrmUserManager::sbtEditUserClick);
  connect(ui->sbtDelUser, &QToolButton::clicked, this, &TfrmUserManager::sbtDelUserClick);
  connect(ui->sbtSave, &QToolButton::clicked, this, &TfrmUserManager::sbtSaveClick);
  connect(ui->sbtDiscardChange, &QToolButton::clicked, this,
          &TfrmUserManager::sbtDiscardChangeClick);
  connect(ui->dbchbLoginForbidden, &QCheckBox::clicked, this,
          &TfrmUserManager::dbchbLoginForbiddenClick);
  connect(ui->dgUsers, &QTableWidget::currentCellChanged, this,
          &TfrmUserManager::qryUsersAfterScroll);

  // Nothing is usable before the list is loaded.
  for (QWidget *widget :
       {static_cast<QWidget *>(ui->sbtNewUser), static_cast<QWidget *>(ui->sbtEditUser),
        static_cast<QWidget *>(ui->sbtDelUser), static_cast<QWidget *>(ui->sbtSave),
        static_cast<QWidget *>(ui->sbtDiscardChange),
        static_cast<QWidget *>(ui->dbchbLoginForbidden)})
    widget->setEnabled(false);
  TfrmUserManager::LoadButtonGlyphs();
}

TfrmUserManager::~TfrmUserManager() = default;

QString TfrmUserManager::ModuleCaption() { return kCaption; }
QString TfrmUserManager::ModulePrivileges() { return UserManagerPrivileges; }
QString TfrmUserManager::ModuleIconName() { return kIconName; }

void TfrmUserManager::LoadData() {
  TfrmModuleBase::LoadData();
  // A denied button gets the "not authorised" tooltip; enabling is left to UpdateActionButtons.
  const auto allow = [](QAbstractButton *button, const QString &privilege) {
    const bool allowed = HasPrivilege(privilege);
    button->setToolTip(allowed ? QString() : kNotAuthorised);
    return allowed;
  };
  m_mayCreate = allow(ui->sbtNewUser, kNewUserPrivilege);
  m_mayEdit = allow(ui->sbtEditUser, kEditUserPrivilege);
  m_mayDelete = allow(ui->sbtDelUser, kDelUserPrivilege);
  // Resetting to NotLoaded keeps SetEditMode(Browsing) below from returning early on a reload, and
  // lets the scroll handler refresh the fields while the grid fills.
  m_editMode = NotLoaded;
  // Built before any row is shown, since ShowRow ticks nodes of this tree.
  ui->tvPrivileges->Build(AppModules().AllPrivileges());
  m_rows = TUserTable::LoadAll();
  FillGrid();
  SelectRow(m_rows.isEmpty() ? -1 : 0);
  SetEditMode(Browsing);
}

void TfrmUserManager::FillGrid() {
  // Dropping to zero rows first discards every item of the previous load.
  ui->dgUsers->setRowCount(0);
  ui->dgUsers->setRowCount(int(m_rows.size()));
  for (int row = 0; row < m_rows.size(); ++row) FillGridRow(row, m_rows[row]);
}

void TfrmUserManager::FillGridRow(int row, const TUserRow &user) {
  const QString texts[] = {
      user.userName,
      user.loginId,
      user.cardId.value_or(QString()),
      ForbiddenText(user),
      user.lastLoginTime.isValid() ? user.lastLoginTime.toString(kTimeFormat) : QString(),
      user.lastLoginClient};
  for (int column = 0; column < ui->dgUsers->columnCount(); ++column) {
    auto *item = new QTableWidgetItem(texts[column]);
    // setItem replaces any item already in the cell, so a row can be filled again after saving.
    if (column == ColForbidden) item->setTextAlignment(Qt::AlignCenter);
    ui->dgUsers->setItem(row, column, item);
  }
  PaintRow(row, user.Forbidden());
}

void TfrmUserManager::PaintRow(int row, bool forbidden) {
  for (int column = 0; column < ui->dgUsers->columnCount(); ++column) {
    QTableWidgetItem *item = ui->dgUsers->item(row, column);
    if (!item) continue;
    // An empty brush puts back the style's default colours.
    item->setBackground(forbidden ? QBrush(kForbiddenBack) : QBrush());
    item->setForeground(forbidden ? QBrush(kForbiddenText) : QBrush());
  }
}

void TfrmUserManager::SelectRow(int row) {
  if (row < 0) {
    ui->dgUsers->setCurrentCell(-1, -1);
    qryUsersAfterScroll();
    return;
  }
  // setCurrentCell signals only when the cell changes. For the row already current the handler is
  // called directly, so the fields still refresh, for example after saving that row.
  if (ui->dgUsers->currentRow() == row)
    qryUsersAfterScroll();
  else
    ui->dgUsers->setCurrentCell(row, 0);
}

const TUserRow *TfrmUserManager::CurrentRow() const {
  const int row = ui->dgUsers->currentRow();
  // Bounds checked because the grid may have no current row (-1).
  return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
}

void TfrmUserManager::qryUsersAfterScroll() {
  // While creating or editing, the fields hold unsaved input and are left alone.
  if (m_editMode == Creating || m_editMode == Editing) return;
  ShowRow(CurrentRow());
  UpdateActionButtons();
}

void TfrmUserManager::ShowRow(const TUserRow *user) {
  ui->dbeLoginID->setText(user ? user->loginId : QString());
  ui->dbeUserName->setText(user ? user->userName : QString());
  ui->dbeCardID->setText(user ? user->cardId.value_or(QString()) : QString());
  // The stored password is never shown.
  ui->dbePassword->clear();
  ui->dbchbLoginForbidden->setChecked(user && user->Forbidden());
  ui->tvPrivileges->ShowPrivileges(user ? ParseCommaText(user->privileges.value_or(QString()))
                                        : QStringList());
}

bool TfrmUserManager::CurrentRowIsAdmin() const { return IsAdmin(EditedLoginId()); }

QString TfrmUserManager::EditedLoginId() const {
  // A new user has no row yet, so the typed login id is used.
  if (m_editMode == Creating) return ui->dbeLoginID->text();
  const TUserRow *user = CurrentRow();
  return user ? user->loginId : QString();
}

void TfrmUserManager::SetEditMode(int mode) {
  if (mode == m_editMode) return;
  // Stored before the checks below, since CurrentRowIsAdmin depends on the mode.
  m_editMode = mode;
  const bool browsing = mode != Creating && mode != Editing;
  ui->dgUsers->setEnabled(browsing);
  const auto setEditable = [](QLineEdit *edit, bool editable) {
    edit->setReadOnly(!editable);
    SetReadOnlyLook(edit, !editable);
  };
  setEditable(ui->dbeLoginID, mode == Creating);
  setEditable(ui->dbeUserName, !browsing);
  setEditable(ui->dbeCardID, !browsing);
  setEditable(ui->dbePassword, !browsing);
  // The administrator's row never gets the forbidden box or privilege ticking.
  const bool mayTick = !browsing && !CurrentRowIsAdmin();
  ui->dbchbLoginForbidden->setEnabled(mayTick);
  ui->tvPrivileges->SetTickingEnabled(mayTick);
  SetReadOnlyLook(ui->tvPrivileges, !mayTick, kCream);
  ui->sbtDiscardChange->setEnabled(!browsing);
  ui->sbtSave->setEnabled(!browsing);
  UpdateActionButtons();
}

void TfrmUserManager::UpdateActionButtons() {
  // NotLoaded counts as not browsing, so all three buttons stay off until a load ends.
  const bool browsing = m_editMode == Browsing;
  const bool hasRow = CurrentRow() != nullptr;
  ui->sbtNewUser->setEnabled(browsing && m_mayCreate);
  ui->sbtEditUser->setEnabled(browsing && m_mayEdit && hasRow);
  ui->sbtDelUser->setEnabled(browsing && m_mayDelete && hasRow);
}

void TfrmUserManager::sbtNewUserClick() {
  // Each slot repeats the button's conditions, since it can also be called directly.
  if (m_editMode != Browsing || !m_mayCreate) return;
  // Clears the fields and unticks the tree before they become editable.
  ShowRow(nullptr);
  SetEditMode(Creating);
  ui->dbeLoginID->setFocus();
}

void TfrmUserManager::sbtEditUserClick() {
  if (m_editMode != Browsing || !m_mayEdit || !CurrentRow()) return;
  SetEditMode(Editing);
  ui->dbeUserName->selectAll();
  ui->dbeUserName->setFocus();
}

void TfrmUserManager::sbtDelUserClick() {
  const TUserRow *user = CurrentRow();
  if (m_editMode != Browsing || !m_mayDelete || !user) return;
  if (ShowMessage(Format(kConfirmDelete, {user->loginId}), MsgIcon::Warning,
                  int(MsgButton::Yes) | int(MsgButton::No), MsgButton::No,
                  kConfirmDeleteCaption) != MsgButton::Yes)
    return;
  TUserTable::Delete(*user);
  const int row = ui->dgUsers->currentRow();
  m_rows.removeAt(row);
  ui->dgUsers->removeRow(row);
  // Keeps the same position or moves to the new last row. With three rows, deleting index 2
  // selects min(2, 1) = 1; deleting the only row gives -1, which clears the fields.
  SelectRow(qMin(row, int(m_rows.size()) - 1));
}

TUserRow TfrmUserManager::EditedRow() const {
  const TUserRow *current = CurrentRow();
  // Editing starts from the row as read, so stored values the form does not show (password hash,
  // last login) carry over; a new user starts from an empty row.
  TUserRow user = m_editMode == Editing && current ? *current : TUserRow{};
  if (m_editMode == Creating) user.loginId = ui->dbeLoginID->text();
  user.userName = ui->dbeUserName->text();
  const QString card = ui->dbeCardID->text();
  // An empty card field stores no card at all rather than an empty number.
  user.cardId = card.isEmpty() ? std::nullopt : std::optional<QString>(card);
  // Nothing typed keeps the stored password (none for a new user).
  if (!ui->dbePassword->text().isEmpty()) user.passwd = HashPassword(ui->dbePassword->text());
  user.loginForbidden = ui->dbchbLoginForbidden->isChecked() ? 1 : 0;
  user.privileges = ui->tvPrivileges->PrivilegesText();
  return user;
}

void TfrmUserManager::sbtSaveClick() {
  if (m_editMode != Creating && m_editMode != Editing) return;
  const TUserRow edited = EditedRow();
  // A thrown error leaves the mode unchanged, so the edit stays open for correction.
  if (edited.loginId.isEmpty()) throw EDataError(kLoginIdMissing);
  if (edited.userName.isEmpty()) throw EDataError(kUserNameMissing);
  int row = ui->dgUsers->currentRow();
  if (m_editMode == Creating) {
    // The built-in administrator holds every privilege: nobody may make
    // that account through the user list, in any spelling the table takes
    // for it ("admin " would log in as "admin").
    if (TUserTable::IsAdminName(edited.loginId))
      throw EDataError(Format(kAdminReserved, {edited.loginId}));
    // The row TUserTable returns is kept, not the edited copy, so m_rows holds what the table
    // returned.
    m_rows.append(TUserTable::Insert(edited));
    row = int(m_rows.size()) - 1;
    ui->dgUsers->insertRow(row);
  } else {
    // Update receives the row as read together with the edited one.
    m_rows[row] = TUserTable::Update(m_rows[row], edited);
  }
  FillGridRow(row, m_rows[row]);
  // Leaving edit mode first lets the scroll handler refresh the fields when SelectRow runs.
  SetEditMode(Browsing);
  SelectRow(row);
}

void TfrmUserManager::sbtDiscardChangeClick() {
  SetEditMode(Browsing);
  ShowRow(CurrentRow());
  // The forbidden box may have repainted the row with its unsaved state; this restores the stored
  // look.
  if (const TUserRow *user = CurrentRow()) PaintRow(ui->dgUsers->currentRow(), user->Forbidden());
}

void TfrmUserManager::dbchbLoginForbiddenClick(bool checked) {
  // The clicked signal comes from user clicks only. Forbidding one's own login, compared without
  // letter case, is first undone and comes back only on Ok.
  if (checked && EditedLoginId().compare(UserSession().LoginID, Qt::CaseInsensitive) == 0) {
    ui->dbchbLoginForbidden->setChecked(false);
    if (ShowMessage(kConfirmForbidSelf, MsgIcon::Question,
                    int(MsgButton::Ok) | int(MsgButton::Cancel),
                    MsgButton::Cancel) == MsgButton::Ok)
      ui->dbchbLoginForbidden->setChecked(true);
  }
  // The row shows the ticked state at once, not only after saving.
  if (m_editMode == Editing && CurrentRow())
    PaintRow(ui->dgUsers->currentRow(), ui->dbchbLoginForbidden->isChecked());
}

void TfrmUserManager::CardSwiped(const QString &cardNumber) {
  // Swipes while browsing are ignored.
  if (m_editMode == Creating || m_editMode == Editing) PutSwipedCard(ui->dbeCardID, cardNumber);
}

void registerUserManagerModule() { AppModules().RegisterModule<TfrmUserManager>(); }

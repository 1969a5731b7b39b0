#pragma once
// Shared by the flag module's tests: a world of fresh databases holding a
// few tech cards, the substitute ERP web service, a logged-in user in a
// stand-in main window, the card list read, and every message box answered.
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "support/erpserviceprocess.h"
#include "support/testdatabase.h"
#include "support/userstest.h"

class QListWidget;
class QTimer;
class TCoveredYarn;
class TTechCard;
class TfrmNylonTubeFlagManager;

// One card row of ct_technology. nylon1 empty: the card has no Z yarn.
struct TFlagCard {
  int id;
  QString tube;
  QString nylon0;
  QString flag0;  // empty: "无"
  QString nylon1 = {};
  QString flag1 = {};
  bool outdated = false;
  int updatedAt = 1000;
};
QString CardSql(const TFlagCard &card);
// "B%03d" of the id.
QString BatchOf(int id);

inline const QString kAllFlagPrivileges =
    QStringLiteral("铝管标识.,铝管标识.创建铝管标识,铝管标识.修改铝管标识,铝管标识.修改停产状态");

class TFlagWorld {
 public:
  // privileges of the logged-in user "eng"; serviceSwitches start the ERP
  // service in a failure mode (tools/erp-service).
  TFlagWorld(const QList<TFlagCard> &cards, const QString &privileges = kAllFlagPrivileges,
             const QStringList &serviceSwitches = {});
  ~TFlagWorld();

  TfrmNylonTubeFlagManager *OpenManager();
  TTechCard *Card(int id) const;
  TCoveredYarn *Yarn(int id, int index) const;
  // A member of the card's parameters_json as the ERP holds it.
  QString Stored(int id, const QString &key) const;
  int OpLogRows() const;
  // Removes the card from the ERP: its next update is refused.
  void DropFromErp(int id) const;

  TestDatabase db;
  TErpService service;
  std::unique_ptr<TModuleHost> host;
  TMessageResponder responder;
};

// The texts of a list's lines, in order.
QStringList ListLines(const QListWidget *list);

// Rejects every modal dialog that shows while it lives, noting its name.
class TDialogCatcher {
 public:
  TDialogCatcher();
  ~TDialogCatcher();
  QStringList caught;

 private:
  QTimer *m_timer;
};

// Runs act on the next modal dialog once it shows (from the event loop of
// its exec), so a test never blocks on it.
void OnNextDialog(std::function<void(QDialog *)> act);

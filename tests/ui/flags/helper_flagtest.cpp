/*
 * Builds the flag tests' world: the given cards go into the ERP database as ct_technology rows,
 * user "eng" with the given privileges goes into the app database, the tech cards are reloaded,
 * and a module host logs eng in. Card and yarn lookups then read the loaded cards, while the other
 * members query the databases. Both dialog helpers poll the active modal widget every 10 ms, so
 * they act only while an event loop runs, such as a dialog's exec.
 */
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <QtTest>

#include "cards/techcards.h"
#include "data/productiondata.h"
#include "flagtest.h"
#include "modules/appmodules.h"
#include "ui/flags/nylontubeflagmanager.h"

// Pads to three digits: id 7 gives "B007", id 1234 gives "B1234".
QString BatchOf(int id) { return QStringLiteral("B%1").arg(id, 3, 10, QLatin1Char('0')); }

// Values go into the JSON text and the SQL literal unescaped, so they must hold no double quote or
// apostrophe.
QString CardSql(const TFlagCard &card) {
  QStringList members{QStringLiteral("\"p32\":\"%1\"").arg(card.tube),
                      QStringLiteral("\"p294\":\"1\""), QStringLiteral("\"p213\":\"1\""),
                      QStringLiteral("\"p15\":\"%1\"").arg(card.nylon0),
                      QStringLiteral("\"p16\":\"%1\"")
                          .arg(card.flag0.isEmpty() ? QStringLiteral("无") : card.flag0)};
  // The Z yarn's members come only with nylon1; an empty flag1 becomes "无" as flag0 does.
  if (!card.nylon1.isEmpty())
    members << QStringLiteral("\"p300\":\"2\"") << QStringLiteral("\"p214\":\"2\"")
            << QStringLiteral("\"p132\":\"%1\"").arg(card.nylon1)
            << QStringLiteral("\"p133\":\"%1\"")
                   .arg(card.flag1.isEmpty() ? QStringLiteral("无") : card.flag1);
  if (card.outdated) members << QStringLiteral("\"p_outdated\":\"1\"");
  // For id 5 and updatedAt 1000 the row gets number GY-5 and batch B005.
  return QStringLiteral(
             "INSERT INTO ct_technology (id, number, batch_num, author, updated_at, "
             "parameters_json) VALUES (%1, 'GY-%1', '%2', 'erp', %3, '{%4}');\n")
      .arg(card.id)
      .arg(BatchOf(card.id))
      .arg(card.updatedAt)
      .arg(members.join(QLatin1Char(',')));
}

namespace {
QString AllCardsSql(const QList<TFlagCard> &cards) {
  QString sql;
  for (const TFlagCard &card : cards) sql += CardSql(card);
  return sql;
}
}  // namespace

TFlagWorld::TFlagWorld(const QList<TFlagCard> &cards, const QString &privileges,
                       const QStringList &serviceSwitches)
    : service(QStringLiteral(ERP_SERVICE_PATH), serviceSwitches) {
  // The rows are written before FreeProductionData and LoadAll, so the loaded cards include them.
  db.ExecErp(AllCardsSql(cards));
  db.ExecApp(
      InsertUserSql({QStringLiteral("eng"), {}, QStringLiteral("工程师"), {}, 0, privileges}));
  FreeProductionData();
  TechCards().LoadAll();
  host = std::make_unique<TModuleHost>(QSize(1280, 720));
  // A failed log-in only warns; the world is still built.
  if (!host->LogIn(QStringLiteral("eng"))) qWarning("log-in of eng failed");
}

TFlagWorld::~TFlagWorld() {
  host.reset();  // the frames go before the cards they show
  FreeProductionData();
}

TfrmNylonTubeFlagManager *TFlagWorld::OpenManager() {
  return qobject_cast<TfrmNylonTubeFlagManager *>(
      AppModules().ShowModuleClass(QStringLiteral("TfrmNylonTubeFlagManager")));
}

TTechCard *TFlagWorld::Card(int id) const { return TechCards().FindById(id); }

TCoveredYarn *TFlagWorld::Yarn(int id, int index) const {
  TTechCard *card = Card(id);
  return card ? card->Yarn(index) : nullptr;
}

QString TFlagWorld::Stored(int id, const QString &key) const {
  // The key is spliced into the '$.key' path, so it must be a plain member name such as p16.
  return db.QueryErp(QStringLiteral("SELECT JSON_UNQUOTE(JSON_EXTRACT(parameters_json, '$.%1')) "
                                    "FROM ct_technology WHERE id = %2")
                         .arg(key)
                         .arg(id));
}

int TFlagWorld::OpLogRows() const {
  return db.QueryApp(QStringLiteral("SELECT COUNT(*) FROM op_log")).toInt();
}

void TFlagWorld::DropFromErp(int id) const {
  db.ExecErp(QStringLiteral("DELETE FROM ct_technology WHERE id = %1;").arg(id));
}

void OnNextDialog(std::function<void(QDialog *)> act) {
  auto *timer = new QTimer(qApp);  // freed with the application if no dialog comes
  timer->setInterval(10);
  // The first tick that finds a modal dialog stops the timer before calling act, so act runs once
  // even if it spins an event loop.
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    act(dialog);
  });
  timer->start();
}

TDialogCatcher::TDialogCatcher() : m_timer(new QTimer) {
  m_timer->setInterval(10);
  // Every tick rejects whatever modal dialog is up, so a reopened dialog is caught again and
  // caught can hold a name twice.
  QObject::connect(m_timer, &QTimer::timeout, [this] {
    if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
      caught.append(dialog->objectName());
      dialog->reject();
    }
  });
  m_timer->start();
}

// The timer has no parent, so deleting it here is what ends the polling.
TDialogCatcher::~TDialogCatcher() { delete m_timer; }

QStringList ListLines(const QListWidget *list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts.append(list->item(i)->text());
  return texts;
}

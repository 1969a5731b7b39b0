// Linked with the program's own main.cpp into korvane-bench-terminal: the
// program as shipped, plus a probe that plays the operator of a start-up.
// It types KORVANE_BENCH_LOGIN and KORVANE_BENCH_PASSWORD into the login
// dialog as soon as the dialog shows and presses 确定, and when the first
// module button is enabled after that login it prints
//   modules-shown <milliseconds since 1970, UTC>
// on standard output and ends the program the normal way (so the instance
// lock and the run log close as on a real exit). bench/run-startup compares
// that moment with the moment it started the process. Nothing of this is in
// the program itself.
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <cstdio>

namespace {

const QString kLoginDialogClass = QStringLiteral("TdlgUserLogin");
const QString kModuleButtonPrefix = QStringLiteral("sbtModule");

class TStartupProbe : public QObject {
 public:
  TStartupProbe()
      : QObject(qApp),
        m_login(qEnvironmentVariable("KORVANE_BENCH_LOGIN")),
        m_password(qEnvironmentVariable("KORVANE_BENCH_PASSWORD")) {}

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Show) AnswerLogin(watched);
    if (event->type() == QEvent::EnabledChange) NoteModuleButton(watched);
    return QObject::eventFilter(watched, event);
  }

 private:
  // Typed the way an operator does: the name, the password, then 确定 once
  // the dialog's own show handling (the pre-filled last login) is done.
  void AnswerLogin(QObject *watched) {
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog || !dialog->inherits(kLoginDialogClass.toLatin1().constData())) return;
    QMetaObject::invokeMethod(
        dialog,
        [this, dialog] {
          dialog->findChild<QLineEdit *>(QStringLiteral("leLoginID"))->setText(m_login);
          dialog->findChild<QLineEdit *>(QStringLiteral("lePasswd"))->setText(m_password);
          m_loginAnswered = true;
          dialog->findChild<QAbstractButton *>(QStringLiteral("bbtOK"))->click();
        },
        Qt::QueuedConnection);
  }

  void NoteModuleButton(QObject *watched) {
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (m_reported || !m_loginAnswered || !button || !button->isEnabled() ||
        !button->objectName().startsWith(kModuleButtonPrefix))
      return;
    m_reported = true;
    std::printf("modules-shown %lld\n", QDateTime::currentMSecsSinceEpoch());
    std::fflush(stdout);
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  }

  QString m_login;
  QString m_password;
  bool m_loginAnswered = false;
  bool m_reported = false;
};

void InstallStartupProbe() { qApp->installEventFilter(new TStartupProbe); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallStartupProbe)

#pragma once
// TKorvaneApplication: the QApplication of the program. Its notify() is the
// one top-level error display: an exception that escapes an event handler
// (a database error, a data error, any std::exception) is logged and shown
// in a message box, and the program keeps running.
#include <QApplication>

class TKorvaneApplication : public QApplication {
  Q_OBJECT
 public:
  TKorvaneApplication(int &argc, char **argv);
  bool notify(QObject *receiver, QEvent *event) override;

 private:
  void ShowError(const QString &message);
  bool m_showingError = false;
};

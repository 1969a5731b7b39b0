#pragma once
// The start-up thread: checks that each server answers a ping, opens its own
// AppDB and ErpDB connections, tells the main window how that went, and then
// runs the completion callback (the production-data load) on this thread.
#include <QObject>
#include <QThread>
#include <functional>

class TConnectingThread : public QThread {
 public:
  TConnectingThread(QObject *target, std::function<void()> onConnected);

 protected:
  void run() override;

 private:
  bool connectAll();
  void runCallback();

  QObject *m_target;
  std::function<void()> m_onConnected;
};

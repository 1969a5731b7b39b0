#pragma once
// Shared by the winding plan module tests: a window of a shop-floor screen's
// size that hosts the module frame as the work area would, and the texts of
// a grid as shown.
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>
#include <memory>

#include "production/tst_bfplanfixture.h"
#include "ui/ltplan/ltplanmanager.h"

// Private data folder (the remembered choices), resources; initTestCase.
void InitLTPlanTest();

class TPlanScreen {
 public:
  explicit TPlanScreen(QSize size = QSize(1366, 768));
  ~TPlanScreen();
  // Closes the open frame, loads the machines afresh and opens a new one
  // as the registry does (shown, then LoadData).
  TfrmLTPlanManager *Open();
  void Close();  // the frame's end: it stores its remembered choices

  template <class T>
  T *Child(const char *name) const {
    return frame->findChild<T *>(QString::fromLatin1(name));
  }

  std::unique_ptr<QWidget> window;
  QPointer<TfrmLTPlanManager> frame;
};

// What a test of the module's screen holds: the day in the databases, the
// screen and the open frame.
class TPlanScreenTest : public QObject {
 protected:
  template <class T>
  T *child(const char *name) const {
    return m_screen->Child<T>(name);
  }
  QTableWidget *grid(const char *name) const { return child<QTableWidget>(name); }
  // Opens the module showing every department and picks the day's date.
  void OpenOnDay();

  std::unique_ptr<PlanFixture> m_day;
  std::unique_ptr<TPlanScreen> m_screen;
  TfrmLTPlanManager *m_frame = nullptr;
};

QStringList ColumnTexts(const QTableWidget &grid, int column);
QStringList RowTexts(const QTableWidget &grid, int row);
// The vertical header's texts (the row numbers).
QStringList RowNumbers(const QTableWidget &grid);

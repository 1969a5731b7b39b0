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

QStringList ColumnTexts(const QTableWidget &grid, int column);
QStringList RowTexts(const QTableWidget &grid, int row);
// The vertical header's texts (the row numbers).
QStringList RowNumbers(const QTableWidget &grid);

/*
 * Shared fixtures for the winding plan screen tests. TPlanScreen owns a shown top-level window and
 * builds each module frame inside it, and the grid readers turn a QTableWidget's cells or vertical
 * header into text lists for comparison. Open always calls Close first, so at most one frame lives
 * in the window at a time.
 */
#include <QDateEdit>
#include <QtTest>

#include "core/appconfig.h"
#include "data/productiondata.h"
#include "gui/glyph.h"
#include "ltplantest.h"
#include "production/machines.h"
#include "support/apptest.h"
#include "ui/ltplan/ltplanmanager.h"

void InitLTPlanTest() {
  UsePrivateDataFolder();
  InitResources();
}

TPlanScreen::TPlanScreen(QSize size) : window(std::make_unique<QWidget>()) {
  window->resize(size);
  window->show();
}

TPlanScreen::~TPlanScreen() { Close(); }

TfrmLTPlanManager *TPlanScreen::Open() {
  Close();
  BFMachines().Load();
  frame = new TfrmLTPlanManager;
  frame->ShowIn(window.get());
  frame->LoadData();
  return frame;
}

void TPlanScreenTest::OpenOnDay() {
  AppConfig().SetValue(QStringLiteral("查看包覆计划.部门"), QStringLiteral("总部"));
  m_screen = std::make_unique<TPlanScreen>();
  m_frame = m_screen->Open();
  child<QDateEdit>("dtpPlanDate")->setDate(m_day->date);
}

void TPlanScreen::Close() {
  // The QPointer becomes null once the frame has been destroyed elsewhere, and deleting null does
  // nothing, so Close may safely run more than once.
  delete frame.data();
  frame = nullptr;
}

QStringList ColumnTexts(const QTableWidget &grid, int column) {
  QStringList texts;
  for (int r = 0; r < grid.rowCount(); ++r)
    texts.append(grid.item(r, column) ? grid.item(r, column)->text() : QString());
  return texts;
}

QStringList RowTexts(const QTableWidget &grid, int row) {
  QStringList texts;
  for (int c = 0; c < grid.columnCount(); ++c)
    texts.append(grid.item(row, c) ? grid.item(row, c)->text() : QString());
  return texts;
}

QStringList RowNumbers(const QTableWidget &grid) {
  QStringList numbers;
  for (int r = 0; r < grid.rowCount(); ++r)
    numbers.append(grid.model()->headerData(r, Qt::Vertical).toString());
  return numbers;
}

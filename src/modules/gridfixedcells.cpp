/*
 * Stores a grid's fixed row and column counts as dynamic properties; a property never set converts
 * to zero, so a grid that declares none has none.
 */
#include "modules/gridfixedcells.h"

#include <QTableWidget>

int FixedRowCount(const QTableWidget &grid) {
  return grid.property(kFixedRowCountProperty).toInt();
}

int FixedColumnCount(const QTableWidget &grid) {
  return grid.property(kFixedColumnCountProperty).toInt();
}

void SetFixedRowCount(QTableWidget &grid, int count) {
  grid.setProperty(kFixedRowCountProperty, count);
}

void SetFixedColumnCount(QTableWidget &grid, int count) {
  grid.setProperty(kFixedColumnCountProperty, count);
}

/*
 * Signals first, so listeners refill the list before it opens.
 */
#include "ui/ltplan/leadercombobox.h"

void TLeaderComboBox::showPopup() {
  emit aboutToShowPopup();
  QComboBox::showPopup();
}

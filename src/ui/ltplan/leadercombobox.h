#pragma once
// TLeaderComboBox: an editable combo box that asks for its choice list just
// before the list opens (the group leaders come from the database and may
// have changed since the panel was filled; Qt has no drop-down signal).
#include <QComboBox>

class TLeaderComboBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  void showPopup() override;

 signals:
  void aboutToShowPopup();
};

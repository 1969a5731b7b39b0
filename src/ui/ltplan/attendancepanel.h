#pragma once
// TAttendancePanel: the shift attendance panel of the winding plan page:
// for the five shifts of the attendance-shift parameters (早班, 中班, 晚班
// of the three-shift system, 白班, 夜班 of the two-shift one) a group
// leader and a planned head count, filled from the day's attendance records
// and checked before a print. The widgets belong to the plan screen.
#include <QDate>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class TAttendances;

struct TShiftFields {
  QComboBox *leader = nullptr;
  QLabel *leaderLabel = nullptr;
  QLineEdit *headCount = nullptr;
  QLabel *headCountLabel = nullptr;
};

class TAttendancePanel {
 public:
  static constexpr int kShiftCount = 5;

  explicit TAttendancePanel(const QList<TShiftFields> &shifts) : m_shifts(shifts) {}

  // Shows for each shift k the leader and planned head count of the first
  // record of the date with shift name k (any department and work group);
  // empties both fields when there is none.
  void Load(TAttendances &records, const QDate &date);
  // Completes the two-shift leaders from the three-shift ones when empty,
  // then checks leader and head count of each shift in panel order; the
  // first failure gets its message box and the focus. True when all pass.
  bool Validate();
  // The head-count message for text (empty when it is a whole number of
  // people, 0 to 9999); label names the field.
  static QString HeadCountError(const QString &text, const QString &label);

  const TShiftFields &Shift(int k) const { return m_shifts.at(k); }

 private:
  QList<TShiftFields> m_shifts;
};

// Lists the group leaders recorded for the workshop into combo's choice
// list, keeping the text typed.
void FillLeaderList(QComboBox &combo, const QString &workshop);

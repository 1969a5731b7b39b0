/*
 * Backs the shift attendance panel. Load looks up one record per shift for the day and shows its
 * leader and planned head count. Validate first copies three-shift leaders into empty two-shift
 * leader fields, then checks each shift and stops at the first fault with a message and the focus.
 * HeadCountError checks the head-count text alone, and FillLeaderList refills a leader combo's
 * choices through a TStrings adapter.
 */
#include "ui/ltplan/attendancepanel.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include "core/format.h"
#include "core/messagebox.h"
#include "production/attendance.h"
#include "production/sysparams.h"

namespace {
const QString kNotFilled = QStringLiteral("%s 没有填");
const QString kNotInteger = QStringLiteral("%s 不是整数");
const QString kOutOfRange = QStringLiteral("%s 必须是0～9999的整数");
constexpr int kMaxHeadCount = 9999;
// Shifts whose leader leads the two-shift system too: 早班 -> 白班, 中班 -> 夜班.
constexpr int kDayShift = 3;
constexpr int kNightShift = 4;

// TStrings over a combo box's choice list.
class TComboStrings : public TStrings<> {
 public:
  explicit TComboStrings(QComboBox &combo) : m_combo(combo) {}
  void Clear() override { m_combo.clear(); }
  // Choices are added with no item data.
  void Add(const QString &text, std::nullptr_t) override { m_combo.addItem(text); }

 private:
  QComboBox &m_combo;
};
}  // namespace

void TAttendancePanel::Load(TAttendances &records, const QDate &date) {
  const QDateTime day(date, QTime(0, 0));
  for (int k = 0; k < m_shifts.size(); ++k) {
    // Panel shift k is the attendance shift tagged k, so the panel's order must follow the tags.
    const QString shift = AttendanceShifts().NameByTag(k);
    const TAttendance *record = records.Find(day, QString(), shift, QString(), false);
    m_shifts[k].leader->setEditText(record ? record->WorkGroup : QString());
    m_shifts[k].headCount->setText(record ? QString::number(record->PlanNop) : QString());
  }
}

QString TAttendancePanel::HeadCountError(const QString &text, const QString &label) {
  // Only an optional sign followed by digits passes; an empty text, inner spaces or a decimal get
  // the not-integer message.
  static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
  const QString trimmed = text.trimmed();
  if (!wholeNumber.match(trimmed).hasMatch()) return Format(kNotInteger, {label});
  // Leading zeros aside, more than four digits is out of range anyway.
  QString digits = trimmed;
  if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
    digits.remove(0, 1);
  while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  // "-0" and "-000" count as zero, not as negative.
  const bool negative = trimmed.startsWith(QLatin1Char('-')) && digits != QStringLiteral("0");
  // The length is checked before toInt, so a long digit string never has to fit an int: "+010000"
  // trims to "10000", five digits, and is out of range.
  if (negative || digits.size() > 4 || digits.toInt() > kMaxHeadCount)
    return Format(kOutOfRange, {label});
  return {};
}

bool TAttendancePanel::Validate() {
  // A blank two-shift leader takes the three-shift leader's text as it stands; when that is blank
  // too, the check below reports the field.
  const auto complete = [this](int twoShift, int threeShift) {
    QComboBox *leader = m_shifts[twoShift].leader;
    if (leader->currentText().trimmed().isEmpty())
      leader->setEditText(m_shifts[threeShift].leader->currentText());
  };
  complete(kDayShift, 0);
  complete(kNightShift, 1);
  for (const TShiftFields &shift : std::as_const(m_shifts)) {
    if (shift.leader->currentText().trimmed().isEmpty()) {
      ShowMessage(Format(kNotFilled, {shift.leaderLabel->text()}), MsgIcon::Error);
      shift.leader->setFocus();
      return false;
    }
    const QString error = HeadCountError(shift.headCount->text(), shift.headCountLabel->text());
    if (!error.isEmpty()) {
      ShowMessage(error, MsgIcon::Error);
      shift.headCount->selectAll();
      shift.headCount->setFocus();
      return false;
    }
  }
  return true;
}

void FillLeaderList(QComboBox &combo, const QString &workshop) {
  // The typed text is kept and put back after the refill.
  const QString typed = combo.currentText();
  TComboStrings strings(combo);
  TAttendances::ListWorkGroups(workshop, strings);
  combo.setEditText(typed);
}

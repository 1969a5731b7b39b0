/*
 * Holds one covered yarn of a tech card: its flag, its nylon batch and twist as UTF-8, and its
 * twist direction. It builds the yarn's labels both as QStrings for display and as UTF-8 bytes for
 * the flag-label index. Flag edits are announced to the card's owner before and after the change.
 * Tube spec, outdated mark and update time are read from the card.
 */
#include "production/coveredyarn.h"

#include "core/format.h"
#include "production/techcard.h"
#include "production/techcards.h"

namespace {

const QString kDescribeFormat = QStringLiteral("%s(%s)");
const QString kNoFlag = QStringLiteral("无");
constexpr std::string_view kNoFlagUtf8 = "无";
constexpr std::string_view kTwistSuffix = "捻";
constexpr std::string_view kTubeSuffix = "管";

}  // namespace

void TCoveredYarn::SetFlag(const QString &flag) {
  std::string value = flag.toStdString();
  // The comparison is made in UTF-8, and an unchanged flag triggers no owner notifications.
  if (value == m_flag) return;
  TTechCards *owner = m_card->Owner();
  // The owner hears of the change while the yarn still carries its old flag, and again once it
  // carries the new one. A card without an owner just takes the new value.
  if (owner) owner->BeforeYarnChange(*this);
  m_flag = std::move(value);
  if (owner) owner->AfterYarnChange(*this);
}

// Clearing stores the "none" text rather than an empty string, so HasFlag turns false. It also
// goes through SetFlag's notifications.
void TCoveredYarn::ClearFlag() { SetFlag(kNoFlag); }

void TCoveredYarn::MarkSaved() {
  // This records the current flag and m_p29 as the saved baseline.
  m_savedFlag = m_flag;
  m_savedP29 = m_p29;
}

QString TCoveredYarn::Name() const {
  return TTechCard::FormatTwistSpec(m_card->BatchNum(), Twist());
}

QString TCoveredYarn::TwistSpec() const {
  return TTechCard::FormatTwistSpec(NylonBatch(), NylonTwist());
}

QString TCoveredYarn::TubeSpec() const { return m_card->TubeSpec(); }

QString TCoveredYarn::DirectionText() const { return ToQ(TTechCard::DirectionTextUtf8(m_twist)); }

QString TCoveredYarn::Describe() const {
  return Format(kDescribeFormat, {TwistSpec(), DirectionText()});
}

QString TCoveredYarn::FullLabel() const {
  return Format(kDescribeFormat,
                {TTechCard::FormatFlagLabel(TwistSpec(), TubeSpec()), DirectionText()});
}

QString TCoveredYarn::FlagLabel() const { return TTechCard::FormatFlagLabel(Flag(), TubeSpec()); }

QString TCoveredYarn::TubeLabel() const {
  return TTechCard::FormatTubeLabel(TwistSpec(), TubeSpec(), Flag());
}

// The UTF-8 label builders produce exactly the bytes of the QString forms
// above; the flag-label index keys on them without converting every yarn.
void TCoveredYarn::AppendTwistSpecUtf8(std::string &out) const {
  // The output has the form batch*twist followed by the twist suffix, appended to whatever out
  // already holds.
  out.append(m_nylonBatch).append("*").append(m_nylonTwist).append(kTwistSuffix);
}

void TCoveredYarn::AppendFlagLabelUtf8(std::string &out) const {
  // The output has the form flag@tubespec followed by the tube suffix; the flag here is the stored
  // UTF-8 text, including the "none" text.
  out.append(m_flag).append("@").append(m_card->TubeSpecUtf8()).append(kTubeSuffix);
}

void TCoveredYarn::AppendFullLabelUtf8(std::string &out) const {
  AppendTwistSpecUtf8(out);
  out.append("@").append(m_card->TubeSpecUtf8()).append(kTubeSuffix).append("(");
  out.append(TTechCard::DirectionTextUtf8(m_twist)).append(")");
}

bool TCoveredYarn::HasFlag() const { return m_flag != kNoFlagUtf8; }
bool TCoveredYarn::IsOutdated() const { return m_card->Outdated(); }
qint64 TCoveredYarn::UpdatedAt() const { return m_card->UpdatedAt(); }
QString TCoveredYarn::UpdatedText() const { return m_card->UpdatedText(); }

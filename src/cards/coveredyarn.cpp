#include "cards/coveredyarn.h"

#include <algorithm>
#include <span>

#include "cards/labelhash.h"
#include "cards/techcard.h"
#include "cards/techcards.h"
#include "core/format.h"

namespace {

const QString kDescribeFormat = QStringLiteral("%s(%s)");
const QString kNoFlag = QStringLiteral("无");
constexpr std::string_view kNoFlagUtf8 = "无";
constexpr std::string_view kTwistSuffix = "捻";
constexpr std::string_view kTubeSuffix = "管";

size_t totalSize(std::span<const std::string_view> parts) {
  size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  return size;
}

// Whether the parts of a and those of b, each put together, give the same
// text. The sizes come first: they are in the yarn, the bytes partly in the
// card's arena.
bool sameText(std::span<const std::string_view> a, std::span<const std::string_view> b) {
  if (totalSize(a) != totalSize(b)) return false;
  std::string_view x, y;
  for (size_t i = 0, j = 0;;) {
    while (x.empty() && i < a.size()) x = a[i++];
    while (y.empty() && j < b.size()) y = b[j++];
    if (x.empty() || y.empty()) return x.empty() && y.empty();
    const size_t n = std::min(x.size(), y.size());
    if (x.substr(0, n) != y.substr(0, n)) return false;
    x.remove_prefix(n);
    y.remove_prefix(n);
  }
}

void appendAll(std::string &out, std::span<const std::string_view> parts) {
  for (std::string_view part : parts) out.append(part);
}

}  // namespace

// An edit stores the new text in the arena: the old one may be shared with
// other yarns, which keep it.
void TCoveredYarn::SetFlag(const QString &flag) {
  const std::string value = flag.toStdString();
  if (value == FlagUtf8()) return;
  TTechCards *owner = m_card->Owner();
  if (owner) owner->BeforeYarnChange(*this);
  m_flag = m_card->m_arena->Add(value);
  HashFlagLabel();
  if (owner) owner->AfterYarnChange(*this);
}

void TCoveredYarn::SetP29(const QString &value) {
  const std::string text = value.toStdString();
  if (text != Text(m_p29)) m_p29 = m_card->m_arena->Add(text);
}

bool TCoveredYarn::IsModified() const {
  return Text(m_flag) != Text(m_savedFlag) || Text(m_p29) != Text(m_savedP29);
}

std::string_view TCoveredYarn::TwistUtf8() const { return TTechCard::TwistText(m_twist); }
std::string_view TCoveredYarn::NylonTwistUtf8() const { return TTechCard::TwistText(m_nylonTwist); }

void TCoveredYarn::ClearFlag() { SetFlag(kNoFlag); }

void TCoveredYarn::MarkSaved() {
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

QString TCoveredYarn::DirectionText() const {
  return ToQ(TTechCard::DirectionTextUtf8(TwistUtf8()));
}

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

std::array<std::string_view, TCoveredYarn::kTwistSpecParts> TCoveredYarn::TwistSpecParts() const {
  return {NylonBatchUtf8(), "*", NylonTwistUtf8(), kTwistSuffix};
}

std::array<std::string_view, 10> TCoveredYarn::FullLabelParts() const {
  return {NylonBatchUtf8(),
          "*",
          NylonTwistUtf8(),
          kTwistSuffix,
          "@",
          TubeSpecUtf8(),
          kTubeSuffix,
          "(",
          TTechCard::DirectionTextUtf8(TwistUtf8()),
          ")"};
}

std::array<std::string_view, 4> TCoveredYarn::FlagLabelParts(std::string_view flag) const {
  return {flag, "@", TubeSpecUtf8(), kTubeSuffix};
}

// The UTF-8 label builders produce exactly the bytes of the QString forms
// above; the flag-label index keys on them without converting every yarn.
void TCoveredYarn::AppendTwistSpecUtf8(std::string &out) const { appendAll(out, TwistSpecParts()); }
void TCoveredYarn::AppendFlagLabelUtf8(std::string &out) const { appendAll(out, FlagLabelParts()); }
void TCoveredYarn::AppendFullLabelUtf8(std::string &out) const { appendAll(out, FullLabelParts()); }

bool TCoveredYarn::TwistSpecIs(std::string_view text) const {
  return sameText({&text, 1}, TwistSpecParts());
}

bool TCoveredYarn::FlagLabelIs(std::string_view text) const {
  return sameText({&text, 1}, FlagLabelParts());
}

// Without a copy when the stored flag is normalised already (nearly always):
// the flag-label guard asks this of every yarn of the list.
bool TCoveredYarn::StoredFlagLabelIs(std::string_view text) const {
  const std::string_view saved = Text(m_savedFlag);
  if (TTechCard::IsNormalizedFlagUtf8(saved)) return sameText({&text, 1}, FlagLabelParts(saved));
  const std::string normalized = TTechCard::NormalizeFlagUtf8(saved);
  return sameText({&text, 1}, FlagLabelParts(normalized));
}

bool TCoveredYarn::SameTwistSpec(const TCoveredYarn &other) const {
  return sameText(TwistSpecParts(), other.TwistSpecParts());
}

bool TCoveredYarn::SameFullLabel(const TCoveredYarn &other) const {
  return sameText(FullLabelParts(), other.FullLabelParts());
}

// The full label begins with the twist spec: one pass makes both hashes.
void TCoveredYarn::HashLabels() {
  const auto parts = FullLabelParts();
  TLabelHash hash;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i == kTwistSpecParts) m_twistSpecHash = hash.Value();
    hash.Add(parts[i]);
  }
  m_fullLabelHash = hash.Value();
  HashFlagLabel();
}

void TCoveredYarn::HashFlagLabel() {
  m_flagLabelHash = TLabelHash().AddAll(FlagLabelParts()).Value();
}

bool TCoveredYarn::HasFlag() const { return FlagUtf8() != kNoFlagUtf8; }
bool TCoveredYarn::IsOutdated() const { return m_card->Outdated(); }
qint64 TCoveredYarn::UpdatedAt() const { return m_card->UpdatedAt(); }
QString TCoveredYarn::UpdatedText() const { return m_card->UpdatedText(); }

#include "ui/flags/usagetexts.h"

#include <algorithm>

#include "cards/coveredyarn.h"
#include "cards/techcard.h"
#include "ui/flags/cardslots.h"
#include "ui/flags/usagetree.h"

namespace {

constexpr int kTextLevels = kUsageLevels - kFirstTextLevel;
constexpr std::string_view kPlainColourUtf8 = "本色";
constexpr std::string_view kPlainMarkUtf8 = "本";
constexpr std::string_view kTwistSuffixUtf8 = "捻";

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

void FoldAsciiUtf8(char *begin, char *end) {
  for (char *c = begin; c != end; ++c) *c = FoldAscii(*c);
}

// Whether text holds word (upper-cased), a to z of text taken in either
// case.
bool HoldsFolded(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  const size_t last = text.size() - word.size();
  for (size_t at = 0; at <= last; ++at) {
    size_t i = 0;
    while (i < word.size() && FoldAscii(text[at + i]) == word[i]) ++i;
    if (i == word.size()) return true;
  }
  return false;
}

// The bytes of the first character of text (a whole UTF-8 sequence).
std::string_view FirstCharacter(std::string_view text) {
  if (text.empty()) return text;
  const auto lead = uchar(text.front());
  const size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return text.substr(0, std::min(length, text.size()));
}

// ColourGroup of the flag label: "本色" for a label that begins with 本,
// otherwise its first character. The label is put in place and cut back,
// without a copy of its own. False for a character beyond U+FFFF (four
// bytes), of which the node shows only the first half.
bool AppendColourGroupUtf8(std::string &out, const TCoveredYarn &yarn) {
  const size_t start = out.size();
  yarn.AppendFlagLabelUtf8(out);
  const std::string_view label = std::string_view(out).substr(start);
  const bool plain = label.starts_with(kPlainMarkUtf8);
  const size_t first = FirstCharacter(label).size();
  out.resize(start + first);
  if (plain) out.replace(start, std::string::npos, kPlainColourUtf8);
  return plain || first < 4;
}

}  // namespace

// The forms of the yarn's Describe ("<twist spec>(<direction>)") and Name
// ("<batch>*<twist>捻"), from the parts the card keeps as UTF-8.
bool AppendUsageTextUtf8(std::string &out, const TCoveredYarn &yarn, int level) {
  switch (level) {
    case 0:
      out.append(yarn.TubeSpecUtf8());
      break;
    case 1:
      return AppendColourGroupUtf8(out, yarn);
    case 2:
      yarn.AppendFlagLabelUtf8(out);
      break;
    case 3:
      yarn.AppendTwistSpecUtf8(out);
      out.append("(").append(TTechCard::DirectionTextUtf8(yarn.TwistUtf8())).append(")");
      break;
    default:
      out.append(yarn.Card()->BatchNumUtf8()).append("*").append(yarn.TwistUtf8());
      out.append(kTwistSuffixUtf8);
      break;
  }
  return true;
}

std::vector<QByteArray> FoldedWordsUtf8(const QStringList &words) {
  std::vector<QByteArray> folded;
  folded.reserve(size_t(words.size()));
  for (const QString &word : words) {
    QByteArray utf8 = word.toUtf8();
    FoldAsciiUtf8(utf8.begin(), utf8.end());
    folded.push_back(std::move(utf8));
  }
  return folded;
}

void TUsageTexts::Clear() {
  m_buffer.clear();
  m_bounds.clear();
  m_exact.clear();
}

void TUsageTexts::Build(const TCardSlots &cardSlots, int count) {
  Clear();
  m_bounds.reserve(size_t(count) * kTextLevels + 1);
  m_exact.reserve(m_bounds.capacity());
  m_bounds.push_back(0);
  m_exact.push_back(false);
  for (int slot = 0; slot < count; ++slot) {
    const TCoveredYarn *yarn = cardSlots.Yarn(slot);
    for (int level = kFirstTextLevel; level < kUsageLevels; ++level) {
      m_exact.push_back(yarn && AppendUsageTextUtf8(m_buffer, *yarn, level));
      m_bounds.push_back(quint32(m_buffer.size()));
    }
  }
}

// The index of the end of the text of (slot, level), 0 for none.
size_t TUsageTexts::End(int slot, int level) const {
  const size_t end = size_t(slot) * kTextLevels + size_t(level - kFirstTextLevel) + 1;
  return slot < 0 || level < kFirstTextLevel || end >= m_bounds.size() ? 0 : end;
}

std::string_view TUsageTexts::Text(size_t end) const {
  if (end == 0) return {};
  return std::string_view(m_buffer).substr(m_bounds[end - 1], m_bounds[end] - m_bounds[end - 1]);
}

int TUsageTexts::DeepestMatch(int slot, int from, const std::vector<QByteArray> &words) const {
  for (int level = kUsageLevels - 1; level >= std::max(from, kFirstTextLevel); --level) {
    const std::string_view text = Text(End(slot, level));
    for (const QByteArray &word : words)
      if (HoldsFolded(text, std::string_view(word.constData(), size_t(word.size())))) return level;
  }
  return -1;
}

bool TUsageTexts::NodeText(int slot, int level, std::string_view &text) const {
  const size_t end = End(slot, level);
  if (end == 0 || !m_exact[end]) return false;
  text = Text(end);
  return true;
}

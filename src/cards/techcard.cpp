/*
 * Parameter handles, card accessors and text helpers for one tech card. A parameter handle holds
 * only a card and a position: it takes its definition through the card's definition-index array
 * and reads its value as a UTF-8 text reference in the card's arena, turning it into a QString
 * only when asked. The per-yarn accessors give an empty text or false when the card lacks that
 * yarn. The two mark setters change a card in place; SetOutdatedMark tells the owner before and
 * after. The static helpers do the flag and twist rules on UTF-8, and their QString wrappers
 * convert in and out.
 */
#include "cards/techcard.h"

#include "cards/techcardexception.h"
#include "cards/techcards.h"
#include "core/format.h"
#include "data/dm.h"

namespace {

const QString kWrongTwist = QStringLiteral("%s 指定的包纱捻向错误：%s捻");
const QString kNoYarnWithTwist = QStringLiteral("%s 工艺单没有定义%s捻的包纱");
const QString kTwistSpecFormat = QStringLiteral("%s*%s捻");
const QString kFlagLabelFormat = QStringLiteral("%s@%s管");
// A tube label: "<twist spec>[<tube spec>管+<flag>]".
const QString kTubeLabelMiddle = QStringLiteral("管+");
const QString kParamLineFormat = QStringLiteral("%s=%s");

// Indexed directly by the ERP's twist code, so only codes 0 to 3 have a text; code 3 is a valid
// empty text, not a missing one.
constexpr std::string_view kTwistTable[] = {"无", "S", "Z", ""};
constexpr std::string_view kTwistS = "S";
constexpr std::string_view kTwistZ = "Z";
constexpr std::string_view kDirectionS = "逆时针↺";
constexpr std::string_view kDirectionZ = "顺时针↻";

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not scanned again and cannot loop.
void replaceAll(std::string &text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

// --- parameters -------------------------------------------------------------

const TTechCardParamDef *TTechCardParam::Def() const { return m_card->m_params.DefAt(m_index); }

std::string_view TTechCardParam::ValueUtf8() const {
  // Values are parallel to the definition indexes: the parameter's position selects both its
  // definition and its text reference.
  return m_card->Text(m_card->m_params.m_values[m_index]);
}

QString TTechCardParam::Value() const { return TTechCard::ToQString(ValueUtf8()); }

bool TTechCardParam::Applies() const {
  // A yarn-tagged parameter applies only while the card has that yarn; untagged parameters fall
  // through and apply.
  switch (Def()->Yarn()) {
    case TParamYarn::Yarn0:
      return m_card->HasYarn(0);
    case TParamYarn::Yarn1:
      return m_card->HasYarn(1);
    case TParamYarn::Any:
      break;
  }
  return true;
}

QString TTechCardParam::DisplayName() const { return Def()->DisplayName(m_card->Layered()); }

QString TTechCardParam::DisplayValue() const {
  if (!Applies()) return {};
  const TTechCardParamDef *def = Def();
  // A timestamp that does not parse as a whole number is shown as second 0, so "abc" yields
  // DateTimeToText(0) rather than an empty text.
  if (def->DataType == pdtTimestamp) {
    bool ok = false;
    const qint64 seconds = Value().toLongLong(&ok);
    return DateTimeToText(ok ? seconds : 0);
  }
  // A code that is missing from the choice list shows as empty, not as the raw code.
  if (def->DataType == pdtMapping) return def->MappedText(Value());
  return Value();
}

TTechCardParam TTechCardParams::FindByCaption(const QString &caption) const {
  for (int i = 0; i < Count(); ++i) {
    const TTechCardParamDef *def = DefAt(i);
    // Matching all three forms lets callers use the stored "<X>…" caption or either replaced name
    // shown on screen.
    if (def->Caption == caption || def->DisplayName(false) == caption ||
        def->DisplayName(true) == caption)
      return TTechCardParam(m_card, i);
  }
  return {};
}

TTechCardParam TTechCardParams::FindByFieldName(const QString &fieldName) const {
  for (int i = 0; i < Count(); ++i)
    if (DefAt(i)->FieldName == fieldName) return TTechCardParam(m_card, i);
  return {};
}

// --- card -------------------------------------------------------------------

TTechCard::TTechCard() {
  // The parameters and both yarn slots point back to this card; each yarn keeps its slot number, 0
  // or 1.
  m_params.m_card = this;
  for (quint8 i = 0; i < 2; ++i) {
    m_yarns[i].m_card = this;
    m_yarns[i].m_index = i;
  }
}

TTechCard::~TTechCard() = default;

QString TTechCard::Name(int i) const { return HasYarn(i) ? Yarn(i)->Name() : QString(); }
QString TTechCard::Twist(int i) const { return HasYarn(i) ? Yarn(i)->Twist() : QString(); }
QString TTechCard::TwistSpec(int i) const { return HasYarn(i) ? Yarn(i)->TwistSpec() : QString(); }
QString TTechCard::Flag(int i) const { return HasYarn(i) ? Yarn(i)->Flag() : QString(); }
QString TTechCard::FlagLabel(int i) const { return HasYarn(i) ? Yarn(i)->FlagLabel() : QString(); }
QString TTechCard::FullLabel(int i) const { return HasYarn(i) ? Yarn(i)->FullLabel() : QString(); }
bool TTechCard::HasFlag(int i) const { return HasYarn(i) && Yarn(i)->HasFlag(); }
bool TTechCard::HasYarnNoFlag(int i) const { return HasYarn(i) && !Yarn(i)->HasFlag(); }

bool TTechCard::HasTwist(const QString &twist) const {
  for (int i = 0; i < 2; ++i)
    if (HasYarn(i) && Yarn(i)->Twist() == twist) return true;
  return false;
}

int TTechCard::YarnIndexByTwist(const QString &twist) const {
  // The twist is checked before the search, so an invalid twist raises the wrong-twist error and
  // not the missing-yarn one.
  if (twist != QLatin1String("S") && twist != QLatin1String("Z"))
    throw ETechCardException(Format(kWrongTwist, {BatchNum(), twist}));
  for (int i = 0; i < 2; ++i)
    if (HasYarn(i) && Yarn(i)->Twist() == twist) return i;
  throw ETechCardException(Format(kNoYarnWithTwist, {BatchNum(), twist}));
}

TCoveredYarn *TTechCard::YarnByTwist(const QString &twist) const {
  return Yarn(YarnIndexByTwist(twist));
}

QString TTechCard::UpdatedText() const { return DateToText(m_updatedAt); }

void TTechCard::ListParams(TStrings<TTechCardParam> &strings, const QString &prefix) const {
  TStringsUpdate update(strings);
  strings.Clear();
  for (int i = 0; i < m_params.Count(); ++i) {
    const TTechCardParam param = m_params[i];
    QString name = param.DisplayName();
    // Parameters with an empty display name, such as uncaptioned definitions, are left out of the
    // list.
    if (name.isEmpty()) continue;
    if (!prefix.isEmpty()) {
      if (!name.startsWith(prefix)) continue;
      // With prefix "AB" a parameter named "ABC" is listed as "C=value"; a name without the prefix
      // is skipped.
      name.remove(0, prefix.size());
    }
    strings.Add(Format(kParamLineFormat, {name, param.DisplayValue()}), param);
  }
}

void TTechCard::SetOutdatedMark(bool outdated) {
  // An unchanged value returns early, so the owner is not notified for nothing; otherwise the
  // owner hears of the change both before and after the flag changes.
  if (outdated == m_outdated) return;
  if (m_owner) m_owner->BeforeCardChange(*this);
  m_outdated = outdated;
  if (m_owner) m_owner->AfterCardChange(*this);
}

// The author is stored as a new text: the old one may be another card's too.
void TTechCard::SetUpdated(const QString &author, qint64 updatedAt) {
  m_author = m_arena->Add(author.toStdString());
  m_updatedAt = updatedAt;
}

QString TTechCard::FormatTwistSpec(const QString &a, const QString &b) {
  return Format(kTwistSpecFormat, {a, b});
}

QString TTechCard::FormatFlagLabel(const QString &flag, const QString &tubeSpec) {
  return Format(kFlagLabelFormat, {flag, tubeSpec});
}

QString TTechCard::FormatTubeLabel(const QString &twistSpec, const QString &tubeSpec,
                                   const QString &flag) {
  // Put together directly: the plans make a label for every item and
  // machine line, and the general Format costs a variant list each time.
  return twistSpec + QLatin1Char('[') + tubeSpec + kTubeLabelMiddle + flag + QLatin1Char(']');
}

std::string_view TTechCard::DirectionTextUtf8(std::string_view twist) {
  // Only the exact uppercase "S" and "Z" match; any other text gives an empty view.
  if (twist == kTwistS) return kDirectionS;
  if (twist == kTwistZ) return kDirectionZ;
  return {};
}

QString TTechCard::DirectionText(const QString &twist) {
  return ToQString(DirectionTextUtf8(twist.toStdString()));
}

std::string TTechCard::NormalizeFlagUtf8(std::string_view text) {
  std::string flag(text);
  replaceAll(flag, "兰", "蓝");
  replaceAll(flag, "/", "+");
  // The order matters: "兰/无" becomes "蓝/无", then "蓝+无", then "蓝+". "本无" loses its 无 first, so the
  // last rule turns it into "本色".
  if (flag != "无") replaceAll(flag, "无", "");
  if (flag == "本") flag = "本色";
  return flag;
}

// The rules of NormalizeFlagUtf8, as questions.
bool TTechCard::IsNormalizedFlagUtf8(std::string_view text) {
  const bool noneInside = text == "无" || text.find("无") == std::string_view::npos;
  return text.find("兰") == std::string_view::npos && text.find('/') == std::string_view::npos &&
         noneInside && text != "本";
}

QString TTechCard::NormalizeFlag(const QString &text) {
  return ToQString(NormalizeFlagUtf8(text.toStdString()));
}

std::string_view TTechCard::TwistText(qint64 code, bool *valid) {
  // Code -1 or 4 gives an empty view with *valid false. A null valid pointer just skips that
  // report.
  const bool known = code >= 0 && code < qint64(std::size(kTwistTable));
  if (valid) *valid = known;
  return known ? kTwistTable[code] : std::string_view();
}

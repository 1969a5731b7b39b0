/*
 * Parses the raw query of an update request into a TUpdateRequest or a refusal text.
 * ParseUpdateRequest walks the '&'-separated fields once and percent-decodes each name and value
 * with PercentDecode. It checks both with IsValidUtf8 and the name with IsValidName, then sorts
 * each field into tech_id, p_name or a card parameter. The first bad field ends the walk with its
 * refusal. The required fields are checked only after the whole query has been read.
 */
#include "erp-service/updaterequest.h"

#include <charconv>
#include <set>

namespace erpservice {

namespace {

// Refusal texts (the program shows them after "更新工艺单失败：").
constexpr const char *kErrNoTechId = "请求格式错误：缺少tech_id";
constexpr const char *kErrBadTechId = "请求格式错误：tech_id不是整数：";
constexpr const char *kErrNoPName = "请求格式错误：缺少p_name";
constexpr const char *kErrNoParams = "请求格式错误：没有要修改的参数";
constexpr const char *kErrNoValue = "请求格式错误：参数没有值：";
constexpr const char *kErrBadName = "请求格式错误：参数名不合法：";
constexpr const char *kErrDuplicate = "请求格式错误：参数重复：";
constexpr const char *kErrReserved = "请求格式错误：参数由服务填写，不能修改：";
constexpr const char *kErrNotUtf8 = "请求格式错误：参数不是有效的UTF-8文本";

constexpr std::string_view kTechId = "tech_id";
constexpr std::string_view kPName = "p_name";
// Written by the service itself with the update time.
constexpr std::string_view kPUpdatedAt = "p_updated_at";

// -1 marks a non-hex character, which leaves the '%' sequence undecoded.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsValidName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Only one enclosing pair is removed. A lone '"' is kept because the size must be at least 2, and
// "\"\"" gives the empty string.
std::string Unquoted(std::string value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

TParsedRequest Refused(std::string error) {
  TParsedRequest result;
  result.error = std::move(error);
  return result;
}

}  // namespace

std::string_view QueryOfTarget(std::string_view target) {
  const auto question = target.find('?');
  // The split is at the first '?', so any later one stays in the query: "/u?a=1?b" gives "a=1?b".
  return question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Two hex digits must follow the '%': "a%2Bb" gives "a+b", while "%4" and "%zz" are copied as
    // they are. The decoded byte may be any value.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length;
    uint32_t code;
    // Example: C3 A9 is a two-byte sequence with code (0x03 << 6) | 0x29 = 0xE9, which is at least
    // 0x80 and is accepted. C0 80 decodes to 0 and is refused as overlong.
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points above U+10FFFF.
    static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kMinimum[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
      return false;
    i += length;
  }
  return true;
}

TParsedRequest ParseUpdateRequest(std::string_view rawQuery) {
  TParsedRequest result;
  bool haveTechId = false;
  bool havePName = false;
  std::set<std::string> seen;
  size_t start = 0;
  // The loop runs while start <= size, so the field after the last '&' is read. An empty query or
  // a trailing '&' yields an empty field, which is skipped.
  while (start <= rawQuery.size()) {
    auto end = rawQuery.find('&', start);
    if (end == std::string_view::npos) end = rawQuery.size();
    const std::string_view field = rawQuery.substr(start, end - start);
    start = end + 1;
    if (field.empty()) continue;

    const auto equals = field.find('=');
    // Without '=', substr(0, npos) takes the whole field as the name, so the name is checked
    // before the missing value is reported.
    const std::string name = PercentDecode(field.substr(0, equals));
    if (!IsValidUtf8(name)) return Refused(kErrNotUtf8);
    if (!IsValidName(name)) return Refused(kErrBadName + name);
    if (equals == std::string_view::npos) return Refused(kErrNoValue + name);
    // Names are compared after decoding, so p16 and p%316 count as duplicates. A repeated tech_id
    // or p_name is refused too.
    if (!seen.insert(name).second) return Refused(kErrDuplicate + name);
    // Quotes are removed after decoding, so an encoded %22 also counts as a quote.
    std::string value = Unquoted(PercentDecode(field.substr(equals + 1)));
    if (!IsValidUtf8(value)) return Refused(kErrNotUtf8);

    if (name == kTechId) {
      const char *first = value.data();
      const char *last = first + value.size();
      // An empty value, trailing text such as "12a" or a number beyond int64 is refused.
      const auto [ptr, ec] = std::from_chars(first, last, result.request.techId);
      if (value.empty() || ec != std::errc() || ptr != last) return Refused(kErrBadTechId + value);
      haveTechId = true;
    } else if (name == kPName) {
      result.request.pName = std::move(value);
      havePName = true;
    } else if (name == kPUpdatedAt) {
      // The service sets this member with the update time, so a request may not set it.
      return Refused(kErrReserved + name);
    } else {
      result.request.params.emplace_back(name, std::move(value));
    }
  }
  // These checks run only after all fields, so a field's refusal wins over a missing tech_id.
  if (!haveTechId) return Refused(kErrNoTechId);
  if (!havePName) return Refused(kErrNoPName);
  if (result.request.params.empty()) return Refused(kErrNoParams);
  result.ok = true;
  return result;
}

}  // namespace erpservice

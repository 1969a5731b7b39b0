/*
 * Sets members of a JSON object by editing its text. simdjson first checks that the text is an
 * object. A hand scanner, which relies on that check, then records each top-level member's raw key
 * and value byte range. SetJsonMembers splices new values into those ranges and adds the other
 * members before the closing brace, copying all other bytes as they were.
 */
#include "erp-service/jsonmembers.h"

#include <simdjson.h>

namespace erpservice {

namespace {

constexpr std::string_view kEmptyObject = "{}";

// Where one member of the object lies in the text.
struct TMemberSpan {
  // Escapes are not decoded, so keys compare by their raw spelling.
  std::string_view key;  // between the quotes, as written
  size_t valueStart = 0;
  size_t valueEnd = 0;
};

bool IsObject(std::string_view text) {
  simdjson::dom::parser parser;
  const simdjson::padded_string padded(text);
  simdjson::dom::element root;
  return parser.parse(padded).get(root) == simdjson::SUCCESS &&
         root.type() == simdjson::dom::element_type::OBJECT;
}

size_t SkipSpace(std::string_view text, size_t i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                             text[i] == '\r'))
    ++i;
  return i;
}

// i at an opening quote: the index after the closing one.
size_t StringEnd(std::string_view text, size_t i) {
  for (++i; i < text.size(); ++i) {
    // A backslash skips the next byte, so an escaped quote does not end the string.
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '"')
      return i + 1;
  }
  return text.size();
}

// i at the start of a value: the index after it.
size_t ValueEnd(std::string_view text, size_t i) {
  if (text[i] == '"') return StringEnd(text, i);
  if (text[i] == '{' || text[i] == '[') {
    // Strings are skipped whole so that brackets inside them do not count; for [1,{"a":"]"}] the
    // depth returns to 0 only at the last "]".
    int depth = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '"') {
        i = StringEnd(text, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      ++i;
      if (depth == 0) return i;
    }
    return i;
  }
  // A number, true, false or null ends at a comma, a closing bracket or whitespace.
  while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' &&
         SkipSpace(text, i) == i)
    ++i;
  return i;
}

// The members of a valid JSON object's text, in order.
std::vector<TMemberSpan> MemberSpans(std::string_view text) {
  std::vector<TMemberSpan> members;
  size_t i = SkipSpace(text, 0) + 1;  // after "{"
  for (;;) {
    i = SkipSpace(text, i);
    // In a valid object anything but a quote here is the closing brace.
    if (i >= text.size() || text[i] != '"') return members;  // "}"
    const size_t keyEnd = StringEnd(text, i);
    TMemberSpan member;
    // The 2 removes both quotes: for "ab" at index 1, keyEnd is 5 and the key is text[2..3].
    member.key = text.substr(i + 1, keyEnd - i - 2);
    member.valueStart = SkipSpace(text, SkipSpace(text, keyEnd) + 1);  // after ":"
    member.valueEnd = ValueEnd(text, member.valueStart);
    members.push_back(member);
    i = SkipSpace(text, member.valueEnd);
    if (i < text.size() && text[i] == ',') ++i;
  }
}

const TMemberSpan *FirstNamed(const std::vector<TMemberSpan> &spans, std::string_view name) {
  for (const TMemberSpan &span : spans)
    if (span.key == name) return &span;
  return nullptr;
}

}  // namespace

std::optional<std::string> SetJsonMembers(std::string_view text,
                                          const std::vector<TJsonMember> &members) {
  // Whitespace-only text is treated as {} before the check, so it yields an object rather than
  // nothing.
  if (SkipSpace(text, 0) == text.size()) text = kEmptyObject;
  if (!IsObject(text)) return std::nullopt;
  const std::vector<TMemberSpan> spans = MemberSpans(text);
  // Replacements in text order, then the new members before the last "}".
  std::vector<std::pair<const TMemberSpan *, const TJsonMember *>> replaced;
  std::string appended;
  // Decides whether a new member needs ", " before it; {} with new members a and b becomes {"a":
  // 1, "b": 2}.
  bool hasMembers = !spans.empty();
  for (const TJsonMember &member : members) {
    if (const TMemberSpan *span = FirstNamed(spans, member.name)) {
      replaced.emplace_back(span, &member);
      continue;
    }
    if (hasMembers) appended += ", ";
    appended += "\"" + member.name + "\": " + member.json;
    hasMembers = true;
  }
  // New members go right after the last value, ahead of any whitespace and the brace: {"a": 1 }
  // with b becomes {"a": 1, "b": 2 }.
  const size_t insertAt = spans.empty() ? SkipSpace(text, 0) + 1 : spans.back().valueEnd;
  std::string out;
  size_t at = 0;
  // Walking the spans in text order keeps at rising, whatever order the members were given in.
  for (const TMemberSpan &span : spans) {
    for (const auto &[where, member] : replaced) {
      if (where != &span) continue;
      out.append(text.substr(at, span.valueStart - at));
      out += member->json;
      at = span.valueEnd;
    }
  }
  out.append(text.substr(at, insertAt - at));
  out += appended;
  // The tail from insertAt holds the closing brace and anything after it.
  out.append(text.substr(insertAt));
  return out;
}

}  // namespace erpservice

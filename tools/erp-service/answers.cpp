/*
 * Builds the service's JSON answers by joining text, with no JSON library. JsonString wraps text
 * in quotes and escapes quotes, backslashes and control characters, copying every other byte,
 * UTF-8 included, unchanged. The two answers embed the status word through it.
 */
#include "erp-service/answers.h"

#include <cstdio>

namespace erpservice {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string SuccessAnswer(std::string_view statusWord, int64_t updateAt) {
  return "{\"status\":" + JsonString(statusWord) +
         ",\"data\":{\"update_at\":" + std::to_string(updateAt) + "}}";
}

std::string RefusalAnswer(std::string_view statusWord, std::string_view error) {
  return "{\"status\":" + JsonString(statusWord) + ",\"error\":" + JsonString(error) + "}";
}

}  // namespace erpservice

#pragma once
// The JSON answers of the ERP service, as the program reads them:
//   {"status":"y","data":{"update_at":<ERP time>}}   the change is stored
//   {"status":"n","error":"<reason>"}                 it is not
// The status word is a parameter so that a test server can answer "Y" or
// some other word.
#include <cstdint>
#include <string>
#include <string_view>

namespace erpservice {

inline constexpr const char *kJsonContentType = "application/json; charset=utf-8";

// The text as a JSON string literal, quotes included. Expects UTF-8 text;
// control characters, quotes and backslashes are escaped.
std::string JsonString(std::string_view text);

std::string SuccessAnswer(std::string_view statusWord, int64_t updateAt);
std::string RefusalAnswer(std::string_view statusWord, std::string_view error);

}  // namespace erpservice

#pragma once
// One parameter-update request of the ERP service, read from the raw query
// text of "GET /crontab/updatetechparam?tech_id=..&p_name=..&pNN=..":
//   - the query is split at "&", each field at its first "=";
//   - "%XX" is decoded to the byte XX (an incomplete sequence stays as it
//     is); "+" stays a plus sign, because flags are written like 红三角+蓝A;
//   - tech_id and p_name are control fields, every other field is a card
//     parameter to set;
//   - a value enclosed in double quotes is the JSON string between them
//     (p16="无" sets p16 to 无); a value without quotes is taken as it is.
// The parsed texts are valid UTF-8; parameter names are restricted to
// letters, digits and "_" (the ERP's keys look like p16 or p_outdated).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace erpservice {

struct TUpdateRequest {
  int64_t techId = 0;
  std::string pName;                                        // without the quotes
  std::vector<std::pair<std::string, std::string>> params;  // name, value; request order
};

struct TParsedRequest {
  bool ok = false;
  TUpdateRequest request;
  std::string error;  // reason of a refusal, shown to the program's user
};

// The query part of a request target ("/path?query" -> "query"; empty when
// the target has no "?").
std::string_view QueryOfTarget(std::string_view target);

// Decodes "%XX" byte sequences; every other character is kept.
std::string PercentDecode(std::string_view text);

bool IsValidUtf8(std::string_view text);

TParsedRequest ParseUpdateRequest(std::string_view rawQuery);

}  // namespace erpservice

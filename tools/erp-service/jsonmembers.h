#pragma once
// Setting members of a card's parameters_json on the service's side. The
// ERP's database is a MySQL 5.6 server, which has no JSON functions: the
// column is plain text there, so the service reads it, changes it here and
// writes it back.
//
// Only the members set change: an existing member (the first of its name)
// gets its new value in its place, a new one is appended as `"name": value`,
// and every other byte of the text stays as it was. Names are letters,
// digits and "_" (the request parser checks them), so they are compared
// with the keys as written.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace erpservice {

struct TJsonMember {
  std::string name;
  std::string json;  // the value as JSON text: "\"红\"", "1700000000"
};

// text with members set; empty text counts as {}. Nothing when text is not
// a JSON object.
std::optional<std::string> SetJsonMembers(std::string_view text,
                                          const std::vector<TJsonMember> &members);

}  // namespace erpservice

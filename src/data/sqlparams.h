#pragma once
// Turns the program's ":name" SQL text into the server's "?" form and
// remembers which name stands at which position. A ':' inside a quoted
// literal ('...', "..."), a back-quoted identifier, a comment (-- , #,
// /* */), a "::" or a ":=" is left as it is.
#include <QByteArray>
#include <string>
#include <vector>

struct TParsedSql {
  QByteArray text;                // with '?' in place of every parameter
  std::vector<std::string> names; // one per '?', in order (repeats allowed)
};

TParsedSql ParseNamedParameters(const QByteArray &sql);

#pragma once
// TSqlScanner: the lexical rules of MariaDB's SQL text, as its own client
// applies them before it sends a statement: quoted texts ('…', "…" with
// backslash and doubled-quote escapes; `…` names with doubled back quotes),
// comments (-- followed by a blank, # to the end of the line, /* … */) and
// MariaDB's executable comments (/*! … */, /*M! … */), whose text the server
// runs. The statement splitter and the reading of a file's objects share it,
// so both see one file alike.
#include <QString>
#include <QStringView>

struct TSqlToken {
  enum Kind {
    Space,
    Comment,            // -- …, # …, /* … */: never sent
    ExecutableComment,  // /*! … */ or /*M! … */: statement text
    Text,               // '…' or "…"
    Name,               // `…`
    Word,               // a name, keyword or number
    Punct,              // any other character
  };
  Kind kind = Space;
  qsizetype start = 0;
  qsizetype length = 0;
  bool unterminated = false;  // a quote or comment that runs to the end

  QStringView In(const QString &text) const { return QStringView(text).mid(start, length); }
};

class TSqlScanner {
 public:
  explicit TSqlScanner(const QString &text) : m_text(text) {}

  // The token at pos. A word stops before stopAt (the statement delimiter
  // of the splitter, "$$" may follow a name directly).
  TSqlToken At(qsizetype pos, const QString &stopAt = QString()) const;

  // The body of a Text or Name token with its quotes and escapes resolved.
  static QString Unquoted(const QString &text, const TSqlToken &token);
  // A Word token's text, or a Name token's unquoted text; empty otherwise.
  static QString NameOf(const QString &text, const TSqlToken &token);

 private:
  TSqlToken Quoted(qsizetype pos) const;
  TSqlToken BlockComment(qsizetype pos) const;
  TSqlToken ToLineEnd(qsizetype pos) const;
  TSqlToken WordAt(qsizetype pos, const QString &stopAt) const;

  const QString &m_text;
};

/*
 * Finds the schema objects a file's statements create by a light walk over tokens rather than a
 * full SQL parse. TokensOf drops blanks and comments, and TCursor reads a statement's tokens from
 * the front. TObjectReader sends CREATE and ALTER TABLE to readers that add table, column, index,
 * constraint, routine, trigger and view entries to result. CREATE of anything but a table or index
 * sets runAgain, as does any other statement except SET and DROP.
 */
#include "data/schemaobjects.h"

#include <QStringList>
#include <functional>

#include "data/sqlscanner.h"

namespace {

// A statement's tokens without blanks and comments.
struct TToken {
  QString word;  // upper-case text of a word; empty for other tokens
  QString name;  // a word's or back-quoted name's text; empty otherwise
  QString text;  // punctuation
};

QList<TToken> TokensOf(const QString &sql) {
  const TSqlScanner scanner(sql);
  QList<TToken> tokens;
  for (qsizetype pos = 0; pos < sql.size();) {
    const TSqlToken token = scanner.At(pos);
    pos += token.length;
    if (token.kind == TSqlToken::Space || token.kind == TSqlToken::Comment ||
        token.kind == TSqlToken::ExecutableComment)
      continue;
    TToken t;
    t.name = TSqlScanner::NameOf(sql, token);
    // Only bare words get an upper-case word, so a back-quoted name such as `CREATE` is never
    // taken for a keyword.
    if (token.kind == TSqlToken::Word) t.word = t.name.toUpper();
    if (token.kind == TSqlToken::Punct || token.kind == TSqlToken::Text)
      t.text = token.In(sql).toString();
    tokens.append(t);
  }
  return tokens;
}

// The last part of a possibly qualified name ("db.t" -> "t").
QString Unqualified(const QString &name) { return name.section(QLatin1Char('.'), -1); }

// Reads one statement's tokens from the front.
class TCursor {
 public:
  explicit TCursor(QList<TToken> tokens) : m_tokens(std::move(tokens)) {}

  bool AtEnd() const { return m_at >= m_tokens.size(); }
  QString Word(qsizetype ahead = 0) const {
    return m_at + ahead < m_tokens.size() ? m_tokens[m_at + ahead].word : QString();
  }
  bool IsPunct(const char *text) const {
    return !AtEnd() && m_tokens[m_at].text == QLatin1String(text);
  }
  // Skips the words when they stand here (IF NOT EXISTS, COLUMN).
  bool Skip(std::initializer_list<const char *> words) {
    // The words must all match in order or the cursor stays put: Skip({"IF","NOT","EXISTS"}) at IF
    // NOT t leaves it at IF.
    qsizetype i = 0;
    for (const char *w : words)
      if (Word(i++) != QLatin1String(w)) return false;
    m_at += qsizetype(words.size());
    return true;
  }
  QString TakeName() { return AtEnd() ? QString() : Unqualified(m_tokens[m_at++].name); }
  void Next() { ++m_at; }
  // Moves to the first of the words within the next `within` tokens.
  QString SeekWord(const QStringList &words, int within) {
    // The cursor lands just after the word found; when none is within reach it stays put and an
    // empty string comes back.
    for (qsizetype i = m_at; i < m_tokens.size() && i < m_at + within; ++i) {
      if (words.contains(m_tokens[i].word)) {
        m_at = i + 1;
        return m_tokens[i].word;
      }
    }
    return {};
  }
  // The comma-separated parts from here to the closing bracket of a "("
  // that stands here (or to the end when none does), brackets inside kept.
  QList<TCursor> Parts() {
    // Example: at ( a INT, KEY k (a, b) ) the parts are [a INT] and [KEY k (a, b)]. The inner (
    // raises depth, so its comma is kept, and the ) met at depth 0 ends the list. depth-- runs
    // only for a ), after the == 0 test.
    const bool bracketed = IsPunct("(");
    if (bracketed) ++m_at;
    QList<TCursor> parts;
    QList<TToken> current;
    int depth = 0;
    for (; m_at < m_tokens.size(); ++m_at) {
      const QString &p = m_tokens[m_at].text;
      if (p == QLatin1String("(")) ++depth;
      if (p == QLatin1String(")") && depth-- == 0 && bracketed) {
        ++m_at;
        break;
      }
      if (depth == 0 && p == QLatin1String(",")) {
        parts.append(TCursor(current));
        current.clear();
      } else {
        current.append(m_tokens[m_at]);
      }
    }
    if (!current.isEmpty()) parts.append(TCursor(current));
    return parts;
  }
  bool Contains(const char *word) const {
    for (qsizetype i = m_at; i < m_tokens.size(); ++i)
      if (m_tokens[i].word == QLatin1String(word)) return true;
    return false;
  }
  // The first name inside the next brackets: an unnamed key is named after
  // its first column.
  QString FirstBracketedName() const {
    // Example: for UNIQUE (email, phone) the name is email, the token right after the first (.
    for (qsizetype i = m_at; i + 1 < m_tokens.size(); ++i)
      if (m_tokens[i].text == QLatin1String("(")) return Unqualified(m_tokens[i + 1].name);
    return {};
  }

 private:
  QList<TToken> m_tokens;
  qsizetype m_at = 0;
};

class TObjectReader {
 public:
  TFileObjects result;

  // Example: ALTER TABLE t ADD … is read when TABLE stands among the three tokens after ALTER.
  // INSERT or UPDATE falls through to runAgain.
  void Statement(const QString &sql) {
    TCursor c(TokensOf(sql));
    const QString first = c.Word();
    c.Next();
    if (first == QLatin1String("CREATE")) return Create(c);
    if (first == QLatin1String("ALTER") && !c.SeekWord({QStringLiteral("TABLE")}, 3).isEmpty())
      return AlterTable(c);
    // Session settings and dropped keys leave nothing to find; anything
    // else (rows, DROP … of a routine) is only known by running it again.
    if (first == QLatin1String("SET") || first == QLatin1String("DROP")) return;
    result.runAgain = true;
  }

 private:
  void Add(TSchemaObject::Kind kind, const QString &table, const QString &name) {
    if (!name.isEmpty()) result.objects.append({kind, table, name});
  }

  void Create(TCursor &c) {
    // OR REPLACE is skipped so that TEMPORARY can be tested on the next word. The kind word is
    // then sought within 12 tokens, past any words between CREATE and it. An empty kind, when none
    // was found, also sets runAgain.
    c.Skip({"OR", "REPLACE"});
    const bool temporary = c.Word() == QLatin1String("TEMPORARY");
    const QString kind = c.SeekWord({"TABLE", "INDEX", "FUNCTION", "PROCEDURE", "TRIGGER", "VIEW"}, 12);
    if (kind != QLatin1String("TABLE") && kind != QLatin1String("INDEX")) result.runAgain = true;
    c.Skip({"IF", "NOT", "EXISTS"});
    const QString name = c.TakeName();
    if (kind == QLatin1String("TABLE") && !temporary) {
      Add(TSchemaObject::Table, QString(), name);
      if (c.IsPunct("("))  // not CREATE TABLE … LIKE / AS SELECT
        for (TCursor &part : c.Parts()) Definition(part, name);
    } else if (kind == QLatin1String("INDEX")) {
      if (!c.SeekWord({QStringLiteral("ON")}, 2).isEmpty())
        Add(TSchemaObject::Index, c.TakeName(), name);
    } else if (kind == QLatin1String("FUNCTION")) {
      Add(TSchemaObject::Function, QString(), name);
    } else if (kind == QLatin1String("PROCEDURE")) {
      Add(TSchemaObject::Procedure, QString(), name);
    } else if (kind == QLatin1String("TRIGGER")) {
      Add(TSchemaObject::Trigger, QString(), name);
    } else if (kind == QLatin1String("VIEW")) {
      Add(TSchemaObject::View, QString(), name);
    }
  }

  // Each comma-separated part after the table name is one alteration; only ADD parts make objects.
  void AlterTable(TCursor &c) {
    c.Skip({"IF", "EXISTS"});
    const QString table = c.TakeName();
    for (TCursor &part : c.Parts()) {
      if (part.Word() != QLatin1String("ADD")) continue;
      part.Next();
      const bool column = part.Skip({"COLUMN"});
      part.Skip({"IF", "NOT", "EXISTS"});
      // ADD ( … ) adds several definitions at once, ADD COLUMN adds one column, and a bare ADD is
      // a column or a key, which Definition tells apart.
      if (!column && part.IsPunct("(")) {
        for (TCursor &inner : part.Parts()) Definition(inner, table);
      } else if (column) {
        Column(part, table);
      } else {
        Definition(part, table);
      }
    }
  }

  // One part of CREATE TABLE ( … ) or of ALTER TABLE … ADD.
  void Definition(TCursor &c, const QString &table) {
    QString constraint;
    // The constraint's name is taken unless the next word is already its kind, as in CONSTRAINT
    // UNIQUE (…).
    if (c.Skip({"CONSTRAINT"})) {
      c.Skip({"IF", "NOT", "EXISTS"});
      if (!QStringList{"PRIMARY", "UNIQUE", "FOREIGN", "CHECK"}.contains(c.Word()))
        constraint = c.TakeName();
    }
    const QString word = c.Word();
    // A primary key is always named PRIMARY, whatever name the constraint was given.
    if (word == QLatin1String("PRIMARY")) return Add(TSchemaObject::Index, table, QStringLiteral("PRIMARY"));
    if (word == QLatin1String("FOREIGN") || word == QLatin1String("CHECK"))
      return Add(TSchemaObject::Constraint, table, constraint);
    const bool unique = word == QLatin1String("UNIQUE");
    if (unique || QStringList{"KEY", "INDEX", "FULLTEXT", "SPATIAL"}.contains(word)) {
      c.Next();
      if (!c.Skip({"KEY"})) c.Skip({"INDEX"});
      c.Skip({"IF", "NOT", "EXISTS"});
      // Name order: an explicit index name, else the constraint name, else the first column.
      // Example: UNIQUE KEY (code) on t adds index t.code.
      QString name = c.IsPunct("(") ? QString() : c.TakeName();
      if (name.isEmpty()) name = constraint.isEmpty() ? c.FirstBracketedName() : constraint;
      return Add(TSchemaObject::Index, table, name);
    }
    if (QStringList{"PERIOD", "SYSTEM"}.contains(word)) return;
    Column(c, table);
  }

  void Column(TCursor &c, const QString &table) {
    const QString name = c.TakeName();
    Add(TSchemaObject::Column, table, name);
    // Contains looks to the end of the part, so an inline PRIMARY KEY adds PRIMARY and an inline
    // UNIQUE adds an index named after the column.
    if (c.Contains("PRIMARY")) Add(TSchemaObject::Index, table, QStringLiteral("PRIMARY"));
    else if (c.Contains("UNIQUE")) Add(TSchemaObject::Index, table, name);
  }
};

const char *KindWord(TSchemaObject::Kind kind) {
  switch (kind) {
    case TSchemaObject::Table: return "table";
    case TSchemaObject::Column: return "column";
    case TSchemaObject::Index: return "index";
    case TSchemaObject::Constraint: return "constraint";
    case TSchemaObject::Function: return "function";
    case TSchemaObject::Procedure: return "procedure";
    case TSchemaObject::Trigger: return "trigger";
    case TSchemaObject::View: return "view";
  }
  return "";
}

}  // namespace

// Example: column Note of table Machines gives column:machines.note, in the same form as the keys
// read from information_schema.
QString TSchemaObject::Key() const {
  const QString where = table.isEmpty() ? name : table + QLatin1Char('.') + name;
  return (QLatin1String(KindWord(kind)) + QLatin1Char(':') + where).toLower();
}

QString TSchemaObject::Described() const {
  switch (kind) {
    case Table: return QStringLiteral("表%1").arg(name);
    case Column: return QStringLiteral("表%1的列%2").arg(table, name);
    case Index: return QStringLiteral("表%1的索引%2").arg(table, name);
    case Constraint: return QStringLiteral("表%1的约束%2").arg(table, name);
    case Function: return QStringLiteral("函数%1").arg(name);
    case Procedure: return QStringLiteral("存储过程%1").arg(name);
    case Trigger: return QStringLiteral("触发器%1").arg(name);
    case View: return QStringLiteral("视图%1").arg(name);
  }
  return name;
}

TFileObjects ObjectsOfStatements(const QList<TSqlStatement> &statements) {
  TObjectReader reader;
  for (const TSqlStatement &statement : statements) reader.Statement(statement.text);
  return reader.result;
}

#pragma once
// TDeptFilter: the department filter of the winding plan screens. The text
// is a "|"-separated list of department prefixes ("总部.包覆一部|总部.包覆二部");
// a machine is inside the filter when the text is empty or its Position
// begins with one of the prefixes. Shared by TBFPlan and TLTPlan.
#include <QString>
#include <QStringList>

class TBFMachine;

class TDeptFilter {
 public:
  // Takes a new text; returns false (and changes nothing) when it is the
  // current one. Leading characters with codes 1 to 32 of each piece are
  // skipped; empty pieces are dropped.
  bool Set(const QString &text);
  const QString &Text() const { return m_text; }
  const QStringList &Prefixes() const { return m_prefixes; }
  // A null machine is never visible.
  bool Visible(const TBFMachine *machine) const;

 private:
  QString m_text;
  QStringList m_prefixes;
};

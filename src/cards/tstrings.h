#pragma once
// TStrings<T>: the list-of-lines sink the production lists fill (batch numbers
// of the cards, yarns carrying a flag label, parameters of a card, group
// leaders). Each line is a text and, optionally, the object it stands for.
// Widgets adapt their own item lists to this interface; TStringList<T> is the
// plain in-memory form used by code without widgets (korvane-cli, tests).
//
// T is the object a line carries, by value: a pointer (TTechCard *,
// TCoveredYarn *), a handle (TTechCardParam) or nothing (std::nullptr_t).
// Objects are borrowed: what they point to stays owned by its list
// (TechCards(), a card) and becomes invalid with it.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

template <class T = std::nullptr_t>
class TStrings {
 public:
  virtual ~TStrings() = default;
  // Bracket a batch of changes (a widget repaints once, at EndUpdate).
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  virtual void Clear() = 0;
  virtual void Add(const QString &text, T object = T{}) = 0;
};

// Calls BeginUpdate now and EndUpdate when the scope ends, also on exceptions.
template <class T>
class TStringsUpdate {
 public:
  explicit TStringsUpdate(TStrings<T> &strings) : m_strings(strings) { m_strings.BeginUpdate(); }
  ~TStringsUpdate() { m_strings.EndUpdate(); }
  TStringsUpdate(const TStringsUpdate &) = delete;
  TStringsUpdate &operator=(const TStringsUpdate &) = delete;

 private:
  TStrings<T> &m_strings;
};

template <class T = std::nullptr_t>
class TStringList : public TStrings<T> {
 public:
  struct Line {
    QString text;
    T object{};
  };

  void Clear() override { m_lines.clear(); }
  void Add(const QString &text, T object = T{}) override { m_lines.push_back({text, object}); }

  int Count() const { return int(m_lines.size()); }
  const QString &Text(int index) const { return m_lines[size_t(index)].text; }
  const T &Object(int index) const { return m_lines[size_t(index)].object; }
  const std::vector<Line> &Lines() const { return m_lines; }
  QStringList Texts() const {
    QStringList texts;
    texts.reserve(Count());
    for (const Line &line : m_lines) texts.append(line.text);
    return texts;
  }

 private:
  std::vector<Line> m_lines;
};

#pragma once
// TSearcher: incremental search over the items of a list-like control (grid
// cells, tree nodes, list lines), known to it only by index through the four
// item operations below. The operator types words into a search edit and
// presses Enter, "next" or "previous"; the searcher collects the matching
// items, steps through them without wrap-around, tells the result on a
// label, and asks the screen (OnLocate) to bring the current item into view.
// Screens also ask IsFound while painting, to highlight the matches.
//
// The owning screen creates the searcher after its controls exist and frees
// it in its own destructor. Controls and callbacks are borrowed; a control
// that is destroyed first is simply no longer used.
// The control-specific classes are TStringGridSearcher, TTreeViewSearcher and
// TStringsSearcher (each derives from TControlSearcher<control type>).
#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class TSearcher : public QObject {
  Q_OBJECT
 public:
  using TMatchFunc = std::function<bool(int index, const QString &word)>;
  using TSearchedFunc = std::function<void(TSearcher *sender)>;
  using TLocateFunc = std::function<void(TSearcher *sender, int index)>;

  ~TSearcher() override;

  // The item operations, in this order. GetItemCount is asked once at the
  // start of every search, before any other.
  virtual int GetItemCount() = 0;
  virtual QVariant GetItemObject(int index) = 0;  // not used by the search
  virtual QString GetItemText(int index) = 0;
  // Whether item index contains one of the words (or OnMatch says so).
  virtual bool IsMatch(int index, const QStringList &words);

  // Back to idle: no results, label hidden. Screens call it whenever they
  // reload the searched control.
  void Clear();
  // Runs a search for text; fromEnd places Current past the last result so
  // that the first step back lands on it.
  void Search(const QString &text, bool fromEnd);
  // Searches the edit's text; false (and idle) when that text is blank.
  bool SearchFromEdit(bool fromEnd);
  // The edit's Enter: a fresh search, locating the first result. Returns
  // whether the key was handled (it is then consumed).
  bool EditKeyPress(int key);
  void SearchNext();
  void SearchPrev();
  void ShowStatus(const QString &text, const QColor &background, const QColor &textColor);
  void ShowNotFound();

  int ResultCount() const { return int(m_results.size()); }
  bool HasNext() const { return m_searched && m_current < ResultCount() - 1; }
  bool HasPrev() const { return m_searched && m_current > 0; }
  // One step; returns the item index of the new current result (-1, and
  // no move, at the end).
  int MoveNext();
  int MovePrev();
  bool IsFound(int index) const;
  static QStringList SplitWords(const QString &text);

  bool Searched() const { return m_searched; }
  const QString &SearchText() const { return m_searchText; }
  const std::vector<int> &Results() const { return m_results; }  // item indices, ascending
  int Current() const { return m_current; }  // position in Results; -1 before the first
  bool IgnoreCase() const { return m_ignoreCase; }
  void SetIgnoreCase(bool ignoreCase) { m_ignoreCase = ignoreCase; }
  void SetOnMatch(TMatchFunc onMatch) { m_onMatch = std::move(onMatch); }
  QLineEdit *SearchEdit() const { return m_searchEdit; }
  QAbstractButton *PrevButton() const { return m_prevButton; }
  QAbstractButton *NextButton() const { return m_nextButton; }
  QLabel *ResultLabel() const { return m_resultLabel; }

 protected:
  // Hooks Enter of the edit and the clicks of the buttons (each when
  // given) and hides the label.
  TSearcher(QLineEdit *searchEdit, QAbstractButton *prevButton, QAbstractButton *nextButton,
            QLabel *resultLabel, TSearchedFunc onSearched, TLocateFunc onLocate);
  // A searcher without controls: Search and the result operations only.
  TSearcher();

  // Refreshes the searched control (OnGetControl) and tells whether there is
  // one to search.
  virtual bool UpdateControl() = 0;
  // Called by Search after UpdateControl, before the items are counted, with
  // the words looked for: a control that makes its items on demand makes
  // the ones that may match here.
  virtual void PrepareSearch(const QStringList &words) { Q_UNUSED(words); }

  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Step(bool forward);
  void NotifySearched();

  bool m_searched = false;
  QString m_searchText;
  std::vector<int> m_results;
  int m_current = -1;
  bool m_ignoreCase = true;
  TMatchFunc m_onMatch;
  QPointer<QLineEdit> m_searchEdit;
  QPointer<QAbstractButton> m_prevButton;
  QPointer<QAbstractButton> m_nextButton;
  QPointer<QLabel> m_resultLabel;
  TSearchedFunc m_onSearched;
  TLocateFunc m_onLocate;
};

// The searched control of one kind: stored at creation, or asked from
// OnGetControl at the start of every search (screens whose searched control
// changes, such as the grid of the active page).
template <class TControl>
class TControlSearcher : public TSearcher {
 public:
  using TGetControlFunc = std::function<TControl *()>;

  TControl *Control() const { return m_control; }
  void SetControl(TControl *control) { m_control = control; }

 protected:
  TControlSearcher(TControl *control, QLineEdit *searchEdit, QAbstractButton *prevButton,
                   QAbstractButton *nextButton, QLabel *resultLabel, TGetControlFunc onGetControl,
                   TSearchedFunc onSearched, TLocateFunc onLocate)
      : TSearcher(searchEdit, prevButton, nextButton, resultLabel, std::move(onSearched),
                  std::move(onLocate)),
        m_control(control),
        m_onGetControl(std::move(onGetControl)) {}
  explicit TControlSearcher(TControl *control) : m_control(control) {}

  bool UpdateControl() override {
    if (m_onGetControl) m_control = m_onGetControl();
    return m_control != nullptr;
  }

 private:
  QPointer<TControl> m_control;
  TGetControlFunc m_onGetControl;
};

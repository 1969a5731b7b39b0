/*
 * Runs a find over an item list for a search edit, two step buttons and a result label. Search
 * collects the ascending indices of matching items into m_results. Step moves m_current through
 * them without wrap-around, shows the count and position in the label and passes the item index to
 * m_onLocate. Enter in the edit always starts a fresh search, while the buttons search only when
 * none has run. Item count and texts come from GetItemCount and GetItemText.
 */
#include "modules/searcher.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>
#include <algorithm>

#include "core/format.h"
#include "modules/searchwords.h"

namespace {

const QString kNotFound = QStringLiteral("没有找到");
const QString kCountFormat = QStringLiteral("共找到%d个，当前第%d个");
const QString kAtLast = QStringLiteral("已经是最后一个");
const QString kAtFirst = QStringLiteral("已经是第一个");

const QColor kRed(255, 0, 0);
const QColor kSkyBlue(166, 202, 240);
const QColor kBlack(0, 0, 0);

QColor TooltipBackground() { return QToolTip::palette().color(QPalette::ToolTipBase); }

}  // namespace

TSearcher::TSearcher() = default;

TSearcher::TSearcher(QLineEdit *searchEdit, QAbstractButton *prevButton,
                     QAbstractButton *nextButton, QLabel *resultLabel, TSearchedFunc onSearched,
                     TLocateFunc onLocate)
    : m_searchEdit(searchEdit),
      m_prevButton(prevButton),
      m_nextButton(nextButton),
      m_resultLabel(resultLabel),
      m_onSearched(std::move(onSearched)),
      m_onLocate(std::move(onLocate)) {
  // Any control may be null; its part is then skipped, as ShowStatus does for a missing label.
  if (searchEdit) searchEdit->installEventFilter(this);
  if (prevButton) connect(prevButton, &QAbstractButton::clicked, this, &TSearcher::SearchPrev);
  if (nextButton) connect(nextButton, &QAbstractButton::clicked, this, &TSearcher::SearchNext);
  if (resultLabel) resultLabel->hide();
}

TSearcher::~TSearcher() = default;

bool TSearcher::IsMatch(int index, const QStringList &words) {
  // A match callback replaces the text comparison; an item matches when any one word matches.
  if (m_onMatch)
    return std::any_of(words.begin(), words.end(),
                       [&](const QString &word) { return m_onMatch(index, word); });
  // Item text and each word both go through FoldAsciiCase, so they are compared in the same folded
  // form.
  const QString text = m_ignoreCase ? FoldAsciiCase(GetItemText(index)) : GetItemText(index);
  return std::any_of(words.begin(), words.end(), [&](const QString &word) {
    return text.contains(m_ignoreCase ? FoldAsciiCase(word) : word);
  });
}

void TSearcher::Clear() {
  m_searched = false;
  m_results.clear();
  m_current = -1;
  if (m_resultLabel) m_resultLabel->hide();
}

void TSearcher::Search(const QString &text, bool fromEnd) {
  Clear();
  // When UpdateControl fails the searcher stays cleared and unsearched, and no notification is
  // sent.
  if (!UpdateControl()) return;
  const QStringList words = SplitWords(text);
  PrepareSearch(words);
  const int count = GetItemCount();
  if (count > 0) {
    m_searchText = text;
    // Text without words leaves no results but still counts as searched.
    if (!words.isEmpty())
      for (int i = 0; i < count; ++i)
        if (IsMatch(i, words)) m_results.push_back(i);
    // One past the last result, so the first MovePrev decrements to the last; with 3 results
    // m_current goes from 3 to 2.
    if (fromEnd) m_current = ResultCount();
  }
  m_searched = true;
  NotifySearched();
}

bool TSearcher::SearchFromEdit(bool fromEnd) {
  const QString text = m_searchEdit ? TrimControlAndSpace(m_searchEdit->text()) : QString();
  // Empty or blank text clears and returns false, so Step does not go on to step.
  if (text.isEmpty()) {
    Clear();
    return false;
  }
  Search(text, fromEnd);
  if (ResultCount() == 0) ShowNotFound();
  return true;
}

bool TSearcher::EditKeyPress(int key) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  // Always a fresh search, even when results of an older text exist.
  if (SearchFromEdit(false) && ResultCount() > 0)
    SearchNext();
  else
    NotifySearched();
  // Returning true means the edit never receives Enter itself.
  return true;
}

void TSearcher::SearchNext() { Step(true); }

void TSearcher::SearchPrev() { Step(false); }

// The buttons: search first when idle, then one step without wrap-around.
// Once searched, the buttons keep stepping through the existing results even
// if the edit's text has changed; only Enter or Clear picks up a new text.
void TSearcher::Step(bool forward) {
  // Prev with no search yet searches from the end, so its first step lands on the last result.
  if (!m_searched && !SearchFromEdit(!forward)) return;
  if (ResultCount() == 0) return;  // the label keeps "not found"
  if (!(forward ? HasNext() : HasPrev())) {
    ShowStatus(forward ? kAtLast : kAtFirst, kSkyBlue, kBlack);
    return;
  }
  const int index = forward ? MoveNext() : MovePrev();
  // m_current is zero-based and shown one-based: with 5 results and m_current 1 the label gets 5
  // and 2.
  ShowStatus(Format(kCountFormat, {ResultCount(), m_current + 1}), kSkyBlue, kBlack);
  if (m_onLocate) m_onLocate(this, index);
}

void TSearcher::ShowStatus(const QString &text, const QColor &background, const QColor &textColor) {
  if (!m_resultLabel) return;
  m_resultLabel->setText(text);
  QPalette palette = m_resultLabel->palette();
  palette.setColor(QPalette::Window, background);
  palette.setColor(QPalette::WindowText, textColor);
  m_resultLabel->setPalette(palette);
  // Without auto-fill the label would not paint the Window colour set above.
  m_resultLabel->setAutoFillBackground(true);
  m_resultLabel->show();
}

void TSearcher::ShowNotFound() { ShowStatus(kNotFound, kRed, TooltipBackground()); }

// At an end the position stays and -1 comes back, rather than reading past
// the results.
int TSearcher::MoveNext() { return HasNext() ? m_results[size_t(++m_current)] : -1; }

int TSearcher::MovePrev() { return HasPrev() ? m_results[size_t(--m_current)] : -1; }

// Results are ascending, so a binary search serves the painting of large
// grids, where every visible cell asks.
bool TSearcher::IsFound(int index) const {
  // Before any search nothing counts as found.
  return m_searched && std::binary_search(m_results.begin(), m_results.end(), index);
}

QStringList TSearcher::SplitWords(const QString &text) { return SplitSearchWords(text); }

bool TSearcher::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_searchEdit && event->type() == QEvent::KeyPress)
    return EditKeyPress(static_cast<QKeyEvent *>(event)->key());
  return QObject::eventFilter(watched, event);
}

void TSearcher::NotifySearched() {
  // The callback receives the searcher, so it can read the results and current position.
  if (m_onSearched) m_onSearched(this);
}

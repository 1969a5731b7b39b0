// The flag module at shop size, each time against a measure of the same run:
//   - the flag-label index build (PrepareFlagLabels) against LoadAll;
//   - opening "铝管标识" (tree, both grids, conflict count) against LoadAll;
//   - the first tree search of an opening, which makes the paths of its
//     hits in the branches not expanded yet, against LoadAll;
//   - one tree search (Enter in the search box) against a plain walk over
//     the texts of every node of the fully made tree: once as the first
//     search left the tree, once with every branch made.
// Reads the deployment settings like the program (KORVANE_*); runs offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "cards/techcards.h"
#include "core/identity.h"
#include "gui/glyph.h"
#include "ui/flags/nylontubeflagmanager.h"

namespace {

constexpr int kRuns = 5;

double millis(const std::function<void()> &run) {
  QElapsedTimer timer;
  timer.start();
  run();
  return double(timer.nsecsElapsed()) / 1e6;
}

// Best of runs; before runs ahead of each and is not timed.
double bestOf(int runs, const std::function<void()> &run,
              const std::function<void()> &before = {}) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    if (before) before();
    times.push_back(millis(run));
  }
  return *std::min_element(times.begin(), times.end());
}

void printMix(TTechCards &cards) {
  int flagged = 0, unflagged = 0, stopped = 0, stoppedCards = 0;
  for (int c = 0; c < cards.Count(); ++c) {
    const TTechCard *card = cards.At(c);
    stoppedCards += card->Outdated();
    for (int i = 0; i < 2; ++i) {
      if (!card->HasYarn(i)) continue;
      if (card->Outdated())
        ++stopped;
      else if (card->HasFlag(i))
        ++flagged;
      else
        ++unflagged;
    }
  }
  std::printf(
      "cards: %d; yarns of running cards: %d flagged, %d without a flag; yarns of %d stopped "
      "cards: %d; conflicting labels: %d\n",
      cards.Count(), flagged, unflagged, stoppedCards, stopped, cards.CountConflictingLabels());
}

void pressEnter(QLineEdit *edit) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(edit, &press);
}

}  // namespace

int main(int argc, char *argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitIdentity();
  InitResources();
  TTechCards &cards = TechCards();  // definitions and column list, not timed
  cards.LoadAll();                  // warm-up

  double loadMs = 0, indexMs = 0;
  {
    std::vector<double> loads, indexes;
    for (int run = 0; run < kRuns; ++run) {
      loads.push_back(millis([&] { cards.LoadAll(); }));
      indexes.push_back(millis([&] { cards.PrepareFlagLabels(); }));
    }
    loadMs = *std::min_element(loads.begin(), loads.end());
    indexMs = *std::min_element(indexes.begin(), indexes.end());
  }
  printMix(cards);
  std::printf("LoadAll:                          %8.1f ms\n", loadMs);
  std::printf("PrepareFlagLabels:                %8.1f ms  = %.3f x LoadAll (goal <= 0.1)\n",
              indexMs, indexMs / loadMs);

  QWidget host;
  host.resize(1366, 700);
  host.show();
  // Closing the previous module (freeing its tree) is not part of opening.
  TfrmNylonTubeFlagManager *frame = nullptr;
  const auto open = [&] {
    frame = new TfrmNylonTubeFlagManager(&host);
    frame->ShowIn(&host);
    frame->LoadData();
  };
  const auto close = [&] {
    delete frame;
    frame = nullptr;
  };
  const double openMs = bestOf(kRuns, open, close);
  std::printf("opening the module (RefreshAll):  %8.1f ms  = %.3f x LoadAll (goal <= 0.6)\n",
              openMs, openMs / loadMs);

  // The tree makes a branch when it is first expanded; a search makes the
  // paths of its hits and walks the made nodes.
  const QString word = QStringLiteral("红");
  const auto edit = [&] {
    return frame->findChild<QLineEdit *>(QStringLiteral("edSearchTreeView"));
  };
  const double firstSearchMs = bestOf(
      kRuns, [&] { pressEnter(edit()); },
      [&] {
        close();
        open();
        edit()->setText(word);
      });

  const auto result = [&] {
    return frame->findChild<QLabel *>(QStringLiteral("lbTVSearchResult"))->text();
  };
  const QString firstResult = result();
  const double searchMs = bestOf(kRuns, [&] { pressEnter(edit()); });

  auto *tree = frame->findChild<QTreeWidget *>(QStringLiteral("tvNylonTubeUsage"));
  frame->MakeAllUsageNodes();
  int nodes = 0, hits = 0;
  const double walkMs = bestOf(kRuns, [&] {
    nodes = hits = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++nodes)
      if ((*it)->text(0).contains(word, Qt::CaseInsensitive)) ++hits;
  });
  const double madeSearchMs = bestOf(kRuns, [&] { pressEnter(edit()); });
  std::printf("first search (makes its hits):    %8.1f ms  = %.3f x LoadAll (goal <= 0.2); %s\n",
              firstSearchMs, firstSearchMs / loadMs, qPrintable(firstResult));
  std::printf("plain walk over %d node texts:    %8.2f ms (%d matches)\n", nodes, walkMs, hits);
  std::printf("one tree search (Enter):          %8.2f ms  = %.2f x the walk (goal <= 1.5)\n",
              searchMs, searchMs / walkMs);
  std::printf("  with every branch made:         %8.2f ms  = %.2f x the walk; %s\n", madeSearchMs,
              madeSearchMs / walkMs, qPrintable(result()));
  close();
  return 0;
}

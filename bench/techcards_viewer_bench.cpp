// Times the tech cards viewer "工艺参数" on the demo cards, each figure
// against the work it cannot avoid, measured in the same run:
//   opening the module (list filled, first card shown)  vs  LoadAll of the cards
//   one card search (Enter in the search edit)           vs  a plain walk over the
//                                                            list model's texts
//   showing a card (tree and value table)                vs  ListParams of that card
// Reads the deployment settings like the program (KORVANE_*); runs offscreen
// unless a platform is chosen.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "cards/techcards.h"
#include "core/identity.h"
#include "gui/glyph.h"
#include "modules/stringssearcher.h"
#include "ui/techcards/techcardlistmodel.h"
#include "ui/techcards/techcardsviewer.h"

namespace {

// Best wall time of run in ms over runs repetitions; before runs each time
// and is not timed.
double bestMillis(int runs, const std::function<void()> &run,
                  const std::function<void()> &before = {}) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    if (before) before();
    QElapsedTimer timer;
    timer.start();
    run();
    best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
  }
  return best;
}

void report(const char *what, double ms, const char *limitName, double limitMs, double goal) {
  std::printf("%-44s %9.3f ms   %-34s %9.3f ms   ratio %.3f (goal <= %.1f)\n", what, ms, limitName,
              limitMs, ms / limitMs, goal);
}

// The first layered card in the list (else the first card).
int layeredRow(const TTechCards &cards) {
  for (int i = 0; i < cards.Count(); ++i)
    if (cards.At(i)->Layered()) return i;
  return 0;
}

}  // namespace

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitIdentity();
  InitResources();
  TTechCards &cards = TechCards();
  cards.LoadAll();  // warm-up: server caches, definitions
  const double loadMs = bestMillis(3, [&] { cards.LoadAll(); });
  std::printf("cards: %d\n", cards.Count());

  QWidget window;
  window.resize(1115, 801);
  window.show();
  std::unique_ptr<TfrmTechCardsViewer> frame;
  const double openMs = bestMillis(
      5,
      [&] {
        frame = std::make_unique<TfrmTechCardsViewer>();
        frame->ShowIn(&window);
        frame->LoadData();
      },
      [&] {
        frame.reset();
        QCoreApplication::processEvents();
      });
  report("opening (list filled, first card shown)", openMs, "TechCards().LoadAll()", loadMs, 0.1);

  // One search for a batch number in the middle of the list: Enter runs
  // the search and locates (selects and shows) the first match.
  auto *edit = frame->findChild<QLineEdit *>(QStringLiteral("edSearchCard"));
  const TTechCardListModel *model = frame->CardListModel();
  const QString word = model->BatchNum(model->rowCount() / 2);
  edit->setText(word);
  const double searchMs = bestMillis(11, [&] {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(edit, &enter);
  });
  int found = 0;
  const double walkMs = bestMillis(11, [&] {
    found = 0;
    for (int row = 0; row < model->rowCount(); ++row)
      if (model->index(row).data().toString().contains(word)) ++found;
  });
  report("card search (Enter)", searchMs, "walk over the model's texts", walkMs, 2.0);
  std::printf("  search word %s: %d found by the walk, %d by the searcher\n", qPrintable(word),
              found, frame->CardSearcher()->ResultCount());

  // Showing the first layered card, selected after another card.
  auto *list = frame->findChild<QListView *>(QStringLiteral("lbxTechCards"));
  const int row = layeredRow(cards);
  const int other = row == 0 ? 1 : 0;
  const double showMs = bestMillis(
      51, [&] { list->setCurrentIndex(model->index(row)); },
      [&] { list->setCurrentIndex(model->index(other)); });
  const TTechCard *card = frame->SelectedCard();
  TStringList<TTechCardParam> lines;
  const double listMs = bestMillis(51, [&] { card->ListParams(lines, QString()); });
  report("showing a card (tree + table)", showMs, "ListParams of the card", listMs, 3.0);
  std::printf("  card %s, layered %d, %d parameters\n", qPrintable(card->BatchNum()),
              int(card->Layered()), lines.Count());
  frame.reset();
  return 0;
}

#pragma once
// TTechCards: every tech card read so far from the ERP (ct_technology),
// newest batch number first after a full load, with the parameter
// definitions of db_dict and the flag-label questions of the nylon tube flag
// modules. The one instance is TechCards().
//
// The list owns its cards. LoadAll discards them all: every TTechCard,
// TCoveredYarn and TTechCardParam obtained before becomes invalid, so whoever
// shows cards rebuilds from the list afterwards. FindByBatchNum/FindById
// only append.
//
// Threads: LoadAll runs once on the start-up loader thread (with that
// thread's own connections) while nothing else reads the list; StopLoading
// may be called from the GUI thread meanwhile. Everything else runs on the
// GUI thread.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cards/flaglabelindex.h"
#include "cards/paramdefs.h"
#include "cards/stopevent.h"
#include "cards/techcard.h"
#include "cards/tstrings.h"

class TTechCards {
 public:
  // Loads the definitions from db_dict and learns the columns of
  // ct_technology (throws ETechCardException for an unknown data type).
  TTechCards();
  // A list over given definitions and columns, without reading the
  // databases (cards are then added with AddCard).
  TTechCards(std::unique_ptr<TTechCardParamDefs> defs, const std::vector<std::string> &columns);
  ~TTechCards();
  TTechCards(const TTechCards &) = delete;
  TTechCards &operator=(const TTechCards &) = delete;

  // Reads every card, 100 at a time in ascending batch_num order, each
  // inserted at the front of a new list that replaces the old one only when
  // the read succeeded (a stopped load still replaces it): a failed reload
  // throws and keeps the old list and every pointer into it.
  void LoadAll();

  // The ERP time from which the ERP's cards may differ from this list: a
  // card whose updated_at is older reads in the ERP as the list holds it,
  // because whoever changes a card in the ERP sets its updated_at to the
  // time of the change (the ERP's own programs and its web service do). Set
  // by a LoadAll that read every card; empty while the list may lack cards
  // (never loaded, or its load was stopped), and then every card may differ.
  std::optional<qint64> StaleFrom() const { return m_staleFrom; }

  // Counts the replacements of the list by LoadAll. A holder of cards or
  // yarns records it when it takes them; when it has changed, the holder
  // re-finds its cards (by id or batch number) before it uses them again.
  quint64 ReloadCount() const { return m_reloadCount; }
  // Listeners are called after each replacement, on the thread that ran
  // LoadAll (the GUI thread once the start-up load is over). The id removes
  // the listener again; a listener must be removed before it goes.
  int AddReloadListener(std::function<void()> listener);
  void RemoveReloadListener(int id);
  // Holders of unsaved changes to cards (a module's pending flags) are asked
  // before a reload would drop them: a guard returns false to keep them,
  // which cancels the reload. Every caller of LoadAll on the GUI thread asks
  // MayReload first; guards run there and may ask the user.
  int AddReloadGuard(std::function<bool()> mayDropChanges);
  void RemoveReloadGuard(int id);
  // True when every guard lets its changes go (each asked at most once,
  // in the order they were added, until one refuses).
  bool MayReload() const;
  // Ends a running LoadAll before its next row; every later LoadAll only
  // empties the list. Thread-safe.
  void StopLoading() { m_stop.Signal(); }

  // The card in the list, else read from the ERP and appended; null when
  // the ERP has no such card.
  TTechCard *FindByBatchNum(const QString &batchNum);
  TTechCard *FindById(qint32 id);

  int Count() const { return int(m_cards.size()); }
  TTechCard *At(int index) const { return m_cards[size_t(index)]; }
  // Appends a card built elsewhere (tests, tools); returns it.
  TTechCard *AddCard(std::unique_ptr<TTechCard> card);

  // Adds (without emptying) the batch number of every card that contains
  // filter (every card when filter is empty), with the card.
  void ListBatchNums(TStrings<TTechCard *> &strings, const QString &filter) const;

  using TDescribe = std::function<QString(TCoveredYarn *)>;
  // Empties strings, then adds describe(yarn) (default "<name> <updated
  // date>") for every yarn of a card not outdated with this flag label.
  void ListYarnsByFlagLabel(const QString &flagLabel, TStrings<TCoveredYarn *> &strings,
                            const TDescribe &describe = {});
  TCoveredYarn *FindLatestSameFullLabelWithFlag(const TCoveredYarn *yarn);
  bool FlagLabelUsed(const QString &flag, const QString &tubeSpec);
  bool FlagLabelConflict(const QString &flagLabel);
  bool FlagLabelUsedWithOtherSpec(const QString &flagLabel, const QString &twistSpec);
  // Empties strings, then adds each conflicting label that a flagged yarn 0
  // carries, once, in list order.
  void ListConflictingLabels(TStrings<> &strings);
  int CountConflictingLabels();

  // Builds the flag-label index now instead of at the first flag question
  // (the start-up loader may call it after LoadAll, off the GUI thread).
  void PrepareFlagLabels() { Index(); }

  TTechCardParamDefs &ParamDefs() { return *m_defs; }
  // The columns of every select: those of ct_technology but "parameters".
  const QString &ColumnList() const { return m_columnList; }
  // The cards of "select <columns>" + tail, read from the ERP now and built
  // as the list builds its own (definitions, columns, code lists), but not
  // added to the list.
  std::vector<std::unique_ptr<TTechCard>> ReadCards(
      const QString &tail, const std::function<void(class TTransactionQuery &)> &bind);

  // Observers of LoadAll (progress display, tests): called after each page
  // with its row count, and after each card.
  std::function<void(int rows)> OnPageLoaded;
  std::function<void(const TTechCard &card)> OnCardLoaded;

  // Keep the flag-label index true around changes of a yarn's flag or a
  // card's outdated mark (called by TCoveredYarn and TTechCard).
  void BeforeYarnChange(TCoveredYarn &yarn);
  void AfterYarnChange(TCoveredYarn &yarn);
  void BeforeCardChange(TTechCard &card);
  void AfterCardChange(TTechCard &card);

 private:
  TFlagLabelIndex &Index();
  TTechCard *ReadOne(const QString &where,
                     const std::function<void(class TTransactionQuery &)> &bind);
  std::unique_ptr<class TTechCardBuilder> NewBuilder(std::shared_ptr<TCardArena> arena);
  std::vector<std::unique_ptr<TTechCard>> ReadCardsInto(
      std::shared_ptr<TCardArena> arena, const QString &tail,
      const std::function<void(class TTransactionQuery &)> &bind);
  void Adopt(TTechCard &card, qint64 orderKey);
  static qint64 StaleFromNow();

  std::unique_ptr<TTechCardParamDefs> m_defs;
  std::vector<std::string> m_columns;
  QString m_columnList;
  // The cards in list order, owned by the blocks of the last load and by
  // m_added (cards read or added one by one since); all their texts are in
  // m_arena, but those of cards added from elsewhere.
  std::vector<TTechCard *> m_cards;
  std::vector<std::unique_ptr<class TCardBlock>> m_blocks;
  std::vector<std::unique_ptr<TTechCard>> m_added;
  std::shared_ptr<TCardArena> m_arena;
  TFlagLabelIndex m_index;
  TStopEvent m_stop;
  std::optional<qint64> m_staleFrom;
  qint64 m_appendKey = 0;  // order keys of appended cards (ascending)
  quint64 m_reloadCount = 0;
  int m_nextListenerId = 0;
  std::vector<std::pair<int, std::function<void()>>> m_reloadListeners;
  std::vector<std::pair<int, std::function<bool()>>> m_reloadGuards;
};

TTechCards &TechCards();

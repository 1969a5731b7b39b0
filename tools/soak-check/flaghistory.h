#pragma once
// TFlagHistory: the nylon tube flag labels of the tech cards through a soak
// run, replayed from the terminals' operation-log rows.
//
// The rows record each stored change with the value it replaced, so the
// state before the run is the cards' state at the end with every yarn (and
// every card's stop mark) set back to the old value of its first row. From
// there the rows are applied in log order; after each one the labels it
// touched are tested, and every label that was not conflicting before the
// row and is after it is one event: a flag label carried by yarns of running
// cards with different nylon (TwistSpec). Labels that already conflicted
// before the run only count when they become conflicting again.
//
// Cleared flags ("无" or empty) carry no label. An event is made by two
// terminals when the row is a flag given by one terminal and a yarn of
// another nylon got its flag during the run from another terminal: each
// checked a card list that did not know the other's flag. Events made
// otherwise (a card resumed while its label was taken, a flag the ERP held
// without a row of the run) are kept apart.
#include <QString>
#include <map>
#include <set>
#include <vector>

class TTechCards;

// One operation-log row of a terminal.
struct TFlagLogRow {
  qint64 id = 0;
  QString client;
  QString property;  // "锦纶铝管标识" or "停产标识"
  QString objName;   // the yarn's Name, or the card's batch number
  QString oldValue;
  QString newValue;
};

struct TFlagConflictEvent {
  QString label;
  qint64 rowId = 0;
  bool byTwoTerminals = false;
  // The yarn of the row (the first of the label's yarns after a resume) and
  // one yarn of another nylon, with the terminals that gave their flags
  // (empty: not given during the run).
  QString yarn, otherYarn;
  QString terminal, otherTerminal;
};

class TFlagHistory {
 public:
  // The state at the end of the run.
  explicit TFlagHistory(const TTechCards &cards);

  // Replays rows (in log order) from the state before the first of them.
  std::vector<TFlagConflictEvent> Replay(const std::vector<TFlagLogRow> &rows);
  // Rows whose yarn or card is not among the cards.
  int UnknownRows() const { return m_unknownRows; }

 private:
  struct TYarnState {
    QString name;
    QString twistSpec;
    QString tubeSpec;
    int card = 0;
    QString flag;
    QString givenBy;  // the terminal that gave the flag during the run
  };
  struct TCardState {
    QString batchNum;
    bool outdated = false;
    std::vector<int> yarns;
  };

  int YarnOf(const TFlagLogRow &row) const;
  int CardOf(const TFlagLogRow &row) const;
  void SetBack(const std::vector<TFlagLogRow> &rows);
  QString LabelOf(int yarn) const;
  void SetFlag(int yarn, const QString &flag, const QString &terminal);
  bool Conflicting(const QString &label) const;
  // flagGiven: the row gave yarn its flag (else it resumed yarn's card).
  TFlagConflictEvent Event(const QString &label, const TFlagLogRow &row, int yarn,
                           bool flagGiven) const;

  std::vector<TYarnState> m_yarns;
  std::vector<TCardState> m_cards;
  std::map<QString, int> m_yarnByName;
  std::map<QString, int> m_cardByBatch;
  std::map<QString, std::set<int>> m_yarnsByLabel;
  int m_unknownRows = 0;
};

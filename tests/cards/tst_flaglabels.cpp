// The flag-label questions of the tech-card list, answered from the label
// index, against a plain scan of the list on generated cards, also after
// flags are edited, cards are marked outdated and cards are appended.
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include "cards/labelhash.h"
#include "support/apptest.h"
#include "support/cardfixture.h"

namespace {

// The questions answered the straightforward way, over every yarn of every
// card in list order (the yarns' texts taken once, when the scan is made).
class TScan {
 public:
  struct TYarn {
    TCoveredYarn *yarn;
    bool live;
    QString label, spec, full;
  };

  explicit TScan(const TTechCards &cards) {
    for (int c = 0; c < cards.Count(); ++c)
      for (int i = 0; i < 2; ++i)
        if (TCoveredYarn *y = cards.At(c)->Yarn(i))
          m_yarns.append({y, !y->IsOutdated(), y->FlagLabel(), y->TwistSpec(), y->FullLabel()});
  }
  const QList<TYarn> &yarns() const { return m_yarns; }

  bool used(const QString &flag, const QString &tube) const {
    const QString label = TTechCard::FormatFlagLabel(flag, tube);
    for (const TYarn &y : m_yarns)
      if (y.label == label) return true;
    return false;
  }
  bool conflict(const QString &label) const {
    QSet<QString> specs;
    for (const TYarn &y : m_yarns)
      if (y.live && y.label == label) specs.insert(y.spec);
    return specs.size() > 1;
  }
  bool otherSpec(const QString &label, const QString &spec) const {
    for (const TYarn &y : m_yarns)
      if (y.live && y.label == label && y.spec != spec) return true;
    return false;
  }
  QStringList conflicting() const {
    QStringList labels;
    for (const TYarn &y : m_yarns)
      if (y.yarn->Index() == 0 && y.yarn->HasFlag() && !labels.contains(y.label) &&
          conflict(y.label))
        labels.append(y.label);
    return labels;
  }
  QList<TCoveredYarn *> yarnsOf(const QString &label) const {
    QList<TCoveredYarn *> yarns;
    for (const TYarn &y : m_yarns)
      if (y.live && y.label == label) yarns.append(y.yarn);
    return yarns;
  }
  TCoveredYarn *latest(const TYarn &of) const {
    TCoveredYarn *best = nullptr;
    for (const TYarn &y : m_yarns)
      if (y.yarn != of.yarn && y.yarn->HasFlag() && y.full == of.full &&
          (!best || y.yarn->UpdatedAt() >= best->UpdatedAt()))
        best = y.yarn;
    return best;
  }

 private:
  QList<TYarn> m_yarns;
};

// Cards with few nylons, tubes and flags, so labels are shared, conflict and
// repeat; some cards are outdated, layered or lack a yarn.
class TCardSet {
 public:
  explicit TCardSet(int count)
      : m_fixture({"parameters_json.p15|<X>锦纶批号|文字"}),
        m_cards(std::move(m_fixture.defs), FixtureColumns()),
        m_builder(m_cards.ParamDefs()),
        m_random(20240501) {
    for (int i = 0; i < count; ++i) Append(i);
  }
  TTechCards &cards() { return m_cards; }
  QRandomGenerator &random() { return m_random; }

  void Append(int i) {
    static const char *flags[] = {"红点", "白", "蓝+白", "无", nullptr, "绿三角"};
    auto pick = [&](int n) { return int(m_random.bounded(n)); };
    TFixtureRow row;
    row.id = i + 1;
    row.batchNum = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
    row.updatedAt = QString::number(1000 + pick(20));  // equal times happen
    QString extra = pick(10) == 0 ? QStringLiteral("\"p_outdated\":\"1\"") : QString();
    if (pick(8) == 0) extra += QStringLiteral("%1\"p302\":\"1\"").arg(extra.isEmpty() ? "" : ",");
    QString json =
        YarnJson(QStringLiteral("N%1").arg(pick(3)), QString::number(pick(3)), flags[pick(6)],
                 QStringLiteral("N%1").arg(pick(3)), QString::number(pick(3)), flags[pick(6)],
                 QString::number(7 + pick(2)), extra);
    if (pick(15) == 0)
      json.replace(QStringLiteral("\"p294\":\"1\""), QStringLiteral("\"p294\":\"0\""));
    row.json = json;
    m_cards.AddCard(m_builder.Build(row));
  }

 private:
  TFixtureDefs m_fixture;
  TTechCards m_cards;
  TFixtureBuilder m_builder;
  QRandomGenerator m_random;
};

// A list of the cards with these JSON texts, batch numbers B001, B002, ...
class TSmallList {
 public:
  explicit TSmallList(const QList<QString> &jsons)
      : m_cards(std::move(m_fixture.defs), FixtureColumns()) {
    TFixtureBuilder builder(m_cards.ParamDefs());
    for (int i = 0; i < jsons.size(); ++i) {
      TFixtureRow row;
      row.batchNum = QStringLiteral("B%1").arg(i + 1, 3, 10, QLatin1Char('0'));
      row.json = jsons[i];
      m_cards.AddCard(builder.Build(row));
    }
  }
  TTechCards &cards() { return m_cards; }

 private:
  TFixtureDefs m_fixture;
  TTechCards m_cards;
};

QStringList texts(TStringList<> &lines) { return lines.Texts(); }

// Edits move yarns between labels: flags changed, cards marked outdated or
// resumed, cards appended.
void editAndAppend(TCardSet &set, int appended) {
  TTechCards &cards = set.cards();
  static const char *flags[] = {"红点", "白", "无", "", "黑"};
  for (int step = 0; step < 60; ++step) {
    TTechCard *card = cards.At(int(set.random().bounded(cards.Count())));
    if (step % 3 == 0) card->SetOutdatedMark(!card->Outdated());
    for (int i = 0; i < 2; ++i)
      if (card->HasYarn(i))
        card->Yarn(i)->SetFlag(QString::fromUtf8(flags[set.random().bounded(5)]));
  }
  const int count = cards.Count();
  for (int i = count; i < count + appended; ++i) set.Append(i);
}

// Cuts every label hash made while it lives to its low bits, so that
// different labels share a hash.
class TFewHashBits {
 public:
  explicit TFewHashBits(int bits) { TLabelHash::KeepBitsForTesting(bits); }
  ~TFewHashBits() { TLabelHash::KeepBitsForTesting(64); }
};

}  // namespace

class TestFlagLabels : public QObject {
  Q_OBJECT

  // Every question, for every label and yarn the set has, index against scan.
  void compareAll(TTechCards &cards) {
    const TScan scan(cards);
    QSet<QString> labels;
    for (const auto &y : scan.yarns()) labels.insert(y.label);
    labels.insert(QStringLiteral("未用@8管"));
    for (const QString &label : labels) {
      QCOMPARE(cards.FlagLabelConflict(label), scan.conflict(label));
      for (const QString &spec : {QStringLiteral("N1*S捻"), QStringLiteral("N0*无捻")})
        QCOMPARE(cards.FlagLabelUsedWithOtherSpec(label, spec), scan.otherSpec(label, spec));
      TStringList<TCoveredYarn *> lines;
      cards.ListYarnsByFlagLabel(label, lines);
      QList<TCoveredYarn *> listed;
      for (const auto &line : lines.Lines()) listed.append(line.object);
      QCOMPARE(listed, scan.yarnsOf(label));
    }
    for (const QString &flag : {QStringLiteral("红点"), QStringLiteral(""), QStringLiteral("黑")})
      for (const QString &tube : {QStringLiteral("7"), QStringLiteral("8")})
        QCOMPARE(cards.FlagLabelUsed(flag, tube), scan.used(flag, tube));
    TStringList<> conflicting;
    cards.ListConflictingLabels(conflicting);
    QCOMPARE(conflicting.Texts(), scan.conflicting());
    QCOMPARE(cards.CountConflictingLabels(), int(scan.conflicting().size()));
    for (const auto &y : scan.yarns())
      QCOMPARE(cards.FindLatestSameFullLabelWithFlag(y.yarn), scan.latest(y));
  }

 private slots:
  void initTestCase() { UsePrivateDataFolder(); }

  void indexAgainstScan() {
    TCardSet set(400);
    TTechCards &cards = set.cards();
    compareAll(cards);
    QVERIFY(cards.CountConflictingLabels() > 0);

    editAndAppend(set, 20);
    compareAll(cards);
  }

  // Labels that share a hash stay apart: with no hash bits every label has
  // the same hash, with one bit half of them do.
  void labelsSharingAHash() {
    for (int bits : {0, 1}) {
      TFewHashBits few(bits);
      TCardSet set(150);
      compareAll(set.cards());
      editAndAppend(set, 10);
      compareAll(set.cards());
    }
  }

  // A label is its text: a flag with "@" and another tube can spell the
  // same label as a plain flag, and then both yarns carry one label.
  void sameLabelFromOtherParts() {
    TSmallList list({YarnJson("N1", "1", "红@7", "N2", "2", "白", "8"),
                     YarnJson("N3", "1", "红", "N2", "2", "白", "7@8")});
    TTechCards &cards = list.cards();
    QVERIFY(cards.FlagLabelUsed("红@7", "8"));
    QVERIFY(cards.FlagLabelConflict("红@7@8管"));
    TStringList<> lines;
    cards.ListConflictingLabels(lines);
    QCOMPARE(texts(lines), QStringList{"红@7@8管"});
    TStringList<TCoveredYarn *> yarns;
    cards.ListYarnsByFlagLabel("红@7@8管", yarns);
    QCOMPARE(yarns.Count(), 2);
  }

  // A label's hash does not depend on where its parts break.
  void hashOverParts() {
    const std::string label = "蓝+白@12.5管(逆时针↺)";
    const quint64 whole = TLabelHash::Of(label);
    for (size_t a = 0; a <= label.size(); a += 3)
      for (size_t b = a; b <= label.size(); b += 5) {
        TLabelHash parts;
        parts.Add(std::string_view(label).substr(0, a));
        parts.Add(std::string_view(label).substr(a, b - a));
        parts.Add({});
        parts.Add(std::string_view(label).substr(b));
        QCOMPARE(parts.Value(), whole);
      }
    QVERIFY(TLabelHash::Of("红@7管") != TLabelHash::Of("红@8管"));
    QVERIFY(TLabelHash::Of("") != TLabelHash::Of(std::string_view("\0", 1)));
  }

  void describeCallback() {
    TCardSet set(50);
    int c = 0;
    while (set.cards().At(c)->Outdated() || !set.cards().At(c)->HasYarn(1)) ++c;
    TCoveredYarn *yarn = set.cards().At(c)->Yarn(1);
    yarn->SetFlag(QStringLiteral("独有"));
    TStringList<TCoveredYarn *> lines;
    set.cards().ListYarnsByFlagLabel(yarn->FlagLabel(), lines);
    QCOMPARE(lines.Texts(), QStringList{yarn->Name() + QLatin1Char(' ') + yarn->UpdatedText()});
    set.cards().ListYarnsByFlagLabel(yarn->FlagLabel(), lines,
                                     [](TCoveredYarn *y) { return y->TwistSpec(); });
    QCOMPARE(lines.Texts(), QStringList{yarn->TwistSpec()});
    QCOMPARE(lines.Object(0), yarn);
  }

  // Only yarn 0 supplies candidates: a label on which only second yarns
  // disagree is not listed, although it is a conflict.
  void secondYarnsOnly() {
    TSmallList list({YarnJson("N1", "1", "红", "N2", "2", "蓝", "8"),
                     YarnJson("N1", "1", "红", "N3", "2", "蓝", "8")});
    TTechCards &cards = list.cards();
    TStringList<> lines;
    QVERIFY(cards.FlagLabelConflict("蓝@8管"));
    cards.ListConflictingLabels(lines);
    QCOMPARE(texts(lines), QStringList());
    QCOMPARE(cards.CountConflictingLabels(), 0);
    // Once a first yarn carries it too, it is listed.
    cards.At(0)->Yarn(0)->SetFlag("蓝");
    cards.ListConflictingLabels(lines);
    QCOMPARE(texts(lines), QStringList{"蓝@8管"});
    // Outdated cards do not conflict.
    cards.At(0)->SetOutdatedMark(true);
    QVERIFY(!cards.FlagLabelConflict("蓝@8管"));
    QCOMPARE(cards.CountConflictingLabels(), 0);
    QVERIFY(cards.FlagLabelUsed("蓝", "8"));
  }
};

QTEST_MAIN(TestFlagLabels)
#include "tst_flaglabels.moc"

// Building tech cards from small JSON fixtures (no database): yarns, flags,
// author and time, the generic parameter texts, display names and values.
#include <QtTest>

#include "cards/techcardexception.h"
#include "core/runlog.h"
#include "data/dm.h"
#include "support/apptest.h"
#include "support/cardfixture.h"

namespace {

// Expected beginning of the warning for a card without an S yarn. GY-1 and B001 are the number and
// batch the fixture builder gives a row that sets neither, and warnings are matched by prefix
// only.
const QString kSWarning = QStringLiteral("工艺单的S捻未定义，工艺单号：GY-1 包纱批号：B001");
const QString kZWarning = QStringLiteral("工艺单的Z捻未定义，工艺单号：GY-1 包纱批号：B001");
// First warning for JSON that cannot be used. The rows that expect it also expect both
// missing-twist warnings after it, in that order.
const QString kBadJson = QStringLiteral("工艺单的参数JSON无效");

// The run log's warnings written since the given line count.
QStringList warningsSince(int lineCount) {
  // Keeps only lines that carry the warning marker. Each is cut to the text after the marker's
  // first occurrence, so an expected text can be compared from its first character.
  QStringList warnings;
  const QStringList lines = RunLogLines();
  // Starts at the count taken before the build. Lines from earlier tests and earlier rows are
  // skipped even though the run log keeps growing across the whole test case.
  for (int i = lineCount; i < lines.size(); ++i)
    if (lines[i].contains(QStringLiteral(" Warning] ")))
      warnings.append(lines[i].section(QStringLiteral(" Warning] "), 1));
  return warnings;
}

QString twistOrAbsent(const TTechCard &card, int i) {
  // "-" stands for an absent yarn, so it cannot be confused with a present yarn whose twist text
  // is empty (see the row with twist code 7).
  return card.HasYarn(i) ? card.Twist(i) : QStringLiteral("-");
}

}  // namespace

// Builds single cards through the fixture builder, with no database, and checks the parsed yarns,
// flags, author, time and parameters, plus the run-log warnings a build writes.
class TestTechCard : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    // The run log must run before any build, because buildCard reads the warnings a build writes
    // back from it.
    UsePrivateDataFolder();
    StartRunLog();
  }
  // Stops the log once, after all tests, matching the single start in initTestCase.
  void cleanupTestCase() { StopRunLog(); }

  // Each row gives the JSON member text and the column updated_at text. It expects the layered
  // mark, each yarn's twist, yarn 0's flag, the author, the update time and the warnings in the
  // order they are written.
  void buildCard_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("updatedAt");
    QTest::addColumn<bool>("layered");
    QTest::addColumn<QString>("twist0");  // "-": no yarn 0
    QTest::addColumn<QString>("twist1");
    QTest::addColumn<QString>("flag0");
    QTest::addColumn<QString>("author");
    QTest::addColumn<qint64>("updated");
    QTest::addColumn<QStringList>("warnings");  // beginnings of the expected warnings

    // The p_name member only sets the author when p_updated_at matches the column time (see the
    // three p_updated_at rows).
    const QString name = QStringLiteral("\"p_name\":\"LT.wang(王芳)\"");
    // With p302 as the text "1", the card is layered and both yarns exist as S and Z, even though
    // both twist codes are "0". No warning is written.
    QTest::newRow("layered card, p294 0") << "{\"p302\":\"1\",\"p294\":\"0\",\"p300\":\"0\"}"
                                          << "1000" << true << "S"
                                          << "Z"
                                          << ""
                                          << "erp" << qint64(1000) << QStringList();
    // Only the text "1" marks a card layered. Here the card is ordinary, and p294 "0" gives no
    // yarn 0, so the S warning follows.
    QTest::newRow("p302 as the number 1 is not layered")
        << "{\"p302\":1,\"p294\":\"0\",\"p300\":\"2\"}"
        << "1000" << false << "-"
        << "Z"
        << ""
        << "erp" << qint64(1000) << QStringList{kSWarning};
    // Without p294 there is no yarn 0, so its flag reads empty even though p16 is 红.
    QTest::newRow("no S yarn") << "{\"p300\":\"2\",\"p16\":\"红\"}"
                               << "1000" << false << "-"
                               << "Z"
                               << ""
                               << "erp" << qint64(1000) << QStringList{kSWarning};
    QTest::newRow("no Z yarn") << "{\"p294\":\"1\",\"p300\":\"0\"}"
                               << "1000" << false << "S"
                               << "-"
                               << ""
                               << "erp" << qint64(1000) << QStringList{kZWarning};
    // A twist code given as a JSON number counts as 0, like an absent code, so yarn 0 is missing
    // here too.
    QTest::newRow("twist code as a number reads as 0")
        << "{\"p294\":1,\"p300\":\"2\"}"
        << "1000" << false << "-"
        << "Z"
        << ""
        << "erp" << qint64(1000) << QStringList{kSWarning};
    // Three rules meet here: 兰 becomes 蓝, "/" becomes "+", and 无 inside a longer flag is dropped.
    QTest::newRow("flag 兰/白无") << "{\"p294\":\"1\",\"p300\":\"2\",\"p16\":\"兰/白无\"}"
                                  << "1000" << false << "S"
                                  << "Z"
                                  << "蓝+白"
                                  << "erp" << qint64(1000) << QStringList();
    QTest::newRow("flag 无 stays") << "{\"p294\":\"1\",\"p300\":\"2\",\"p16\":\"无\"}"
                                   << "1000" << false << "S"
                                   << "Z"
                                   << "无"
                                   << "erp" << qint64(1000) << QStringList();
    // A flag of just 本 is widened to 本色.
    QTest::newRow("flag 本") << "{\"p294\":\"1\",\"p300\":\"2\",\"p16\":\"本\"}"
                             << "1000" << false << "S"
                             << "Z"
                             << "本色"
                             << "erp" << qint64(1000) << QStringList();
    QTest::newRow("flag with escapes")
        << "{\"p294\":\"1\",\"p300\":\"2\",\"p16\":\"\\u7ea2\\u70b9\"}"
        << "1000" << false << "S"
        << "Z"
        << "红点"
        << "erp" << qint64(1000) << QStringList();
    // A numeric p_updated_at equal to the column's "1000" counts as a match, so p_name becomes the
    // author.
    QTest::newRow("p_updated_at equal (number)")
        << QStringLiteral("{\"p294\":\"1\",\"p300\":\"2\",%1,\"p_updated_at\":1000}").arg(name)
        << "1000" << false << "S"
        << "Z"
        << ""
        << "LT.wang(王芳)" << qint64(1000) << QStringList();
    QTest::newRow("p_updated_at equal (text)")
        << QStringLiteral("{\"p294\":\"1\",\"p300\":\"2\",%1,\"p_updated_at\":\"1000\"}").arg(name)
        << "1000" << false << "S"
        << "Z"
        << ""
        << "LT.wang(王芳)" << qint64(1000) << QStringList();
    // 999 against 1000 does not match, so the author stays the default "erp" despite p_name.
    QTest::newRow("p_updated_at unequal")
        << QStringLiteral("{\"p294\":\"1\",\"p300\":\"2\",%1,\"p_updated_at\":999}").arg(name)
        << "1000" << false << "S"
        << "Z"
        << ""
        << "erp" << qint64(1000) << QStringList();
    // An empty column time reads as 0, and with no p_updated_at the author is the default.
    QTest::newRow("p_updated_at absent, updated_at empty")
        << QStringLiteral("{\"p294\":\"1\",\"p300\":\"2\",%1}").arg(name) << "" << false << "S"
        << "Z"
        << ""
        << "erp" << qint64(0) << QStringList();
    // Code 7 is not a known twist code. The card is still layered and yarn 0 still exists, but
    // with an empty twist text, and the warning names the key and code.
    QTest::newRow("twist code outside the table")
        << "{\"p302\":\"1\",\"p294\":\"7\",\"p300\":\"2\"}"
        << "1000" << true << ""
        << "Z"
        << ""
        << "erp" << qint64(1000) << QStringList{QStringLiteral("工艺单的捻向代码无效：p294=7")};
    // Truncated JSON yields no yarns and three warnings, in the order bad JSON, missing S, missing
    // Z.
    QTest::newRow("malformed JSON")
        << "{\"p294\":\"1\",\"p300\":\"2\","
        << "1000" << false << "-"
        << "-"
        << ""
        << "erp" << qint64(1000) << QStringList{kBadJson, kSWarning, kZWarning};
    // Valid JSON that is not an object is rejected just like malformed text.
    QTest::newRow("JSON not an object")
        << "[\"p294\",\"1\"]"
        << "1000" << false << "-"
        << "-"
        << ""
        << "erp" << qint64(1000) << QStringList{kBadJson, kSWarning, kZWarning};
    QTest::newRow("empty JSON") << ""
                                << "1000" << false << "-"
                                << "-"
                                << ""
                                << "erp" << qint64(1000)
                                << QStringList{kBadJson, kSWarning, kZWarning};
    // Text after the closing brace makes the whole member text invalid, so no yarn is read even
    // though the object itself is complete.
    QTest::newRow("trailing garbage")
        << "{\"p294\":\"1\",\"p300\":\"2\"} x"
        << "1000" << false << "-"
        << "-"
        << ""
        << "erp" << qint64(1000) << QStringList{kBadJson, kSWarning, kZWarning};
  }

  void buildCard() {
    QFETCH(QString, json);
    QFETCH(QString, updatedAt);
    TFixtureDefs fixture;
    TFixtureBuilder builder(*fixture.defs);
    // Taken before Build, so warningsSince returns only what this build writes.
    const int logLines = int(RunLogLines().size());
    TFixtureRow row;
    row.json = json;
    row.updatedAt = updatedAt;
    const auto card = builder.Build(row);

    QTEST(card->Layered(), "layered");
    QTEST(twistOrAbsent(*card, 0), "twist0");
    QTEST(twistOrAbsent(*card, 1), "twist1");
    QTEST(card->Flag(0), "flag0");
    QTEST(card->Author(), "author");
    QTEST(card->UpdatedAt(), "updated");
    QFETCH(QStringList, warnings);
    const QStringList written = warningsSince(logLines);
    // The counts must agree exactly, so an extra or missing warning fails even when every expected
    // prefix matches.
    QCOMPARE(written.size(), warnings.size());
    // Each warning is compared by prefix, in order, and the written line is printed when the check
    // fails.
    for (int i = 0; i < warnings.size(); ++i)
      QVERIFY2(written[i].startsWith(warnings[i]), qPrintable(written[i]));
    // A card whose JSON is unusable keeps exactly its column parameters.
    if (warnings.value(0) == kBadJson) QCOMPARE(card->Params().Count(), 6);
  }

  void flags() {
    TFixtureDefs fixture;
    TFixtureBuilder builder(*fixture.defs);
    TFixtureRow row;
    // yarn 0 gets no p16 member (nullptr), while yarn 1 gets the flag 无, which means no flag.
    row.json = YarnJson("N1", "1", nullptr, "N2", "2", "无", "8");
    const auto card = builder.Build(row);
    // An absent flag is empty, and an empty flag counts as a flag.
    QCOMPARE(card->Flag(0), QString());
    QVERIFY(card->HasFlag(0));
    QVERIFY(!card->HasYarnNoFlag(0));
    QVERIFY(!card->HasFlag(1));
    QVERIFY(card->HasYarnNoFlag(1));
    TCoveredYarn *yarn = card->Yarn(0);
    // A fresh yarn is unmodified. SetFlag marks it modified but leaves the saved flag as it was
    // loaded.
    QVERIFY(!yarn->IsModified());
    yarn->SetFlag(QStringLiteral("红点"));
    QVERIFY(yarn->IsModified());
    QCOMPARE(yarn->SavedFlag(), QString());
    yarn->ClearFlag();
    // ClearFlag stores 无 rather than an empty text, since an empty flag would still count as a
    // flag.
    QCOMPARE(yarn->Flag(), QStringLiteral("无"));
    QVERIFY(!yarn->HasFlag());
  }

  // Cards built together share their repeated texts; an edit gives the
  // edited yarn or card a text of its own and leaves the others as they were.
  void editsLeaveSharedTextsAlone() {
    TFixtureDefs fixture;
    TFixtureBuilder builder(*fixture.defs);
    TFixtureRow row;
    // Both yarns of both cards carry the same flag 红点 and the same p29 and p299 texts, so the
    // builder can share them.
    row.json =
        YarnJson("N1", "1", "红点", "N1", "2", "红点", "8", "\"p29\":\"白\",\"p299\":\"白\"");
    const auto first = builder.Build(row);
    // The second card changes only its id and batch number, which gives it the same member texts
    // as the first.
    row.id = 2;
    row.batchNum = QStringLiteral("B002");
    const auto second = builder.Build(row);
    TCoveredYarn *edited = first->Yarn(0);
    const TCoveredYarn *sameCard = first->Yarn(1);
    const TCoveredYarn *otherCard = second->Yarn(0);
    // Comparing the data pointers shows both yarns read one stored byte array, not just equal
    // texts.
    QCOMPARE(edited->FlagUtf8().data(), otherCard->FlagUtf8().data());  // one stored text
    QCOMPARE(first->Author(), second->Author());

    // Edits touch a yarn field, a yarn parameter and two card fields of the first card, so that
    // sharing is tested on each kind.
    edited->SetFlag(QStringLiteral("蓝点"));
    edited->SetP29(QStringLiteral("黑"));
    first->SetUpdated(QStringLiteral("LT.wangfang(王芳)"), 2000);
    first->SetOutdatedMark(true);
    QCOMPARE(edited->Flag(), QStringLiteral("蓝点"));
    QCOMPARE(edited->P29(), QStringLiteral("黑"));
    QCOMPARE(first->Author(), QStringLiteral("LT.wangfang(王芳)"));
    for (const TCoveredYarn *other : {sameCard, otherCard}) {
      QCOMPARE(other->Flag(), QStringLiteral("红点"));
      QCOMPARE(other->SavedFlag(), QStringLiteral("红点"));
      QCOMPARE(other->P29(), QStringLiteral("白"));
      QCOMPARE(other->FlagLabel(), QStringLiteral("红点@8管"));
      QVERIFY(!other->IsModified());
    }
    // The edited yarn's saved flag is still the loaded one, which is what makes the reset below no
    // modification.
    QCOMPARE(edited->SavedFlag(), QStringLiteral("红点"));
    // The second card keeps the builder's default author and time, and it is not outdated.
    QCOMPARE(second->Author(), QStringLiteral("erp"));
    QCOMPARE(second->UpdatedAt(), qint64(1000));
    QVERIFY(!second->Outdated());
    // Setting the saved texts back is no modification, whatever was stored.
    edited->SetFlag(QStringLiteral("红点"));
    edited->SetP29(QStringLiteral("白"));
    QVERIFY(!edited->IsModified());
  }

  // Rows show the order of the rules: 无 is dropped first, then a lone 本 becomes 本色. So 本无 ends as
  // 本色, while 无 alone is kept.
  void normalizeFlag_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("flag");
    QTest::newRow("兰 and /") << "兰/白"
                              << "蓝+白";
    QTest::newRow("无 inside is dropped") << "红无点"
                                          << "红点";
    QTest::newRow("无 alone stays") << "无"
                                    << "无";
    // Two 无 are both dropped because neither stands alone, which leaves an empty flag.
    QTest::newRow("无无 becomes empty") << "无无"
                                        << "";
    QTest::newRow("本") << "本"
                        << "本色";
    QTest::newRow("本 after dropping 无") << "本无"
                                          << "本色";
    QTest::newRow("本色 stays") << "本色"
                                << "本色";
    QTest::newRow("empty") << ""
                           << "";
  }
  // IsNormalizedFlagUtf8 answers whether the normalisation would keep text.
  void normalizeFlag() {
    QFETCH(QString, text);
    QFETCH(QString, flag);
    QCOMPARE(TTechCard::NormalizeFlag(text), flag);
    // toStdString gives the UTF-8 form that the UTF-8 check takes.
    QCOMPARE(TTechCard::IsNormalizedFlagUtf8(text.toStdString()), flag == text);
  }

  void yarnTexts() {
    TFixtureDefs fixture;
    TFixtureBuilder builder(*fixture.defs);
    TFixtureRow row;
    // Arguments per yarn are nylon, twist code and flag, then the tube and extra members. Yarn 1
    // uses twist code 9, which has no twist text.
    row.json =
        YarnJson("N1", "1", "红点", "N2", "9", "白", "8",
                 "\"p303\":\"2\",\"p304\":\"9\",\"p29\":\"兰\",\"p305\":\"1\",\"p306\":\"2\"");
    const auto card = builder.Build(row);
    const TCoveredYarn *s = card->Yarn(0);
    const TCoveredYarn *z = card->Yarn(1);
    // Name joins the batch number and the twist text, while TwistSpec joins the nylon and the
    // twist text.
    QCOMPARE(s->Name(), QStringLiteral("B001*S捻"));
    QCOMPARE(s->TwistSpec(), QStringLiteral("N1*S捻"));
    QCOMPARE(z->TwistSpec(), QStringLiteral("N2*捻"));  // code 9 has no twist text
    QCOMPARE(s->DirectionText(), QStringLiteral("逆时针↺"));
    QCOMPARE(z->DirectionText(), QStringLiteral("顺时针↻"));
    QCOMPARE(s->Describe(), QStringLiteral("N1*S捻(逆时针↺)"));
    QCOMPARE(s->FlagLabel(), QStringLiteral("红点@8管"));
    // The full label is the twist spec, the tube with 管, and the direction in brackets. The tube
    // label puts the tube and flag in square brackets instead.
    QCOMPARE(s->FullLabel(), QStringLiteral("N1*S捻@8管(逆时针↺)"));
    QCOMPARE(s->TubeLabel(), QStringLiteral("N1*S捻[8管+红点]"));
    QCOMPARE(s->RawMaterialType(), QStringLiteral("涤"));
    QCOMPARE(s->RawMaterialProperty(), QString());
    QCOMPARE(z->RawMaterialType(), QStringLiteral("棉"));
    QCOMPARE(z->RawMaterialProperty(), QStringLiteral("高弹"));
    // p29 is stored as 兰 but reads as 蓝 in both the current and saved forms, so the 兰 rule applies
    // beyond flags.
    QCOMPARE(s->P29(), QStringLiteral("蓝"));
    QCOMPARE(s->SavedP29(), QStringLiteral("蓝"));
    // The index keys on the UTF-8 forms: they must be the same texts.
    std::string key;
    s->AppendFlagLabelUtf8(key);
    QCOMPARE(QString::fromStdString(key), s->FlagLabel());
    key.clear();
    z->AppendFullLabelUtf8(key);
    QCOMPARE(QString::fromStdString(key), z->FullLabel());
    QCOMPARE(TTechCard::FormatTubeLabel("N1*S捻", "8", "红"), QStringLiteral("N1*S捻[8管+红]"));
    // An unknown direction code gives an empty text, not an error.
    QCOMPARE(TTechCard::DirectionText("x"), QString());
  }

  void yarnByTwist() {
    TFixtureDefs fixture;
    TFixtureBuilder builder(*fixture.defs);
    TFixtureRow row;
    // Only p300 "2" is given, so the card has just a Z yarn, at index 1.
    row.json = "{\"p300\":\"2\"}";
    const auto card = builder.Build(row);
    QVERIFY(card->HasTwist("Z"));
    QVERIFY(!card->HasTwist("S"));
    QCOMPARE(card->YarnIndexByTwist("Z"), 1);
    QCOMPARE(card->YarnByTwist("Z"), card->Yarn(1));
    // A valid twist that the card lacks throws, with the batch number leading the message.
    try {
      card->YarnIndexByTwist("S");
      QFAIL("no exception");
    } catch (const ETechCardException &e) {
      QCOMPARE(e.Message(), QStringLiteral("B001 工艺单没有定义S捻的包纱"));
    }
    // A letter that is neither S nor Z throws a different message from a missing twist.
    try {
      card->YarnByTwist("X");
      QFAIL("no exception");
    } catch (const ETechCardException &e) {
      QCOMPARE(e.Message(), QStringLiteral("B001 指定的包纱捻向错误：X捻"));
    }
  }

  // Every member becomes a parameter with its text, in document order; an
  // unknown key gets a definition (stored once) after the known ones.
  void genericParameters_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("value");
    // Strings are unescaped, numbers are printed anew (1.50 becomes 1.5), null becomes an empty
    // text, and objects and arrays are written compactly.
    QTest::newRow("string") << "\"a b\""
                            << "a b";
    QTest::newRow("escaped string") << "\"\\\"x\\\"\\n\\u00e9\""
                                    << "\"x\"\né";
    QTest::newRow("integer") << "-12"
                             << "-12";
    QTest::newRow("float") << "1.50"
                           << "1.5";
    QTest::newRow("true") << "true"
                          << "true";
    QTest::newRow("null") << "null"
                          << "";
    QTest::newRow("object") << "{ \"a\" : [1, 2], \"b\" : {} }"
                            << "{\"a\":[1,2],\"b\":{}}";
    QTest::newRow("array") << "[ \"x\" , null ]"
                           << "[\"x\",null]";
  }
  void genericParameters() {
    QFETCH(QString, member);
    // Only p2 has a definition given to the fixture, so zz and aa are unknown members.
    TFixtureDefs fixture({"parameters_json.p2|品名|文字"});
    TFixtureBuilder builder(*fixture.defs);
    TFixtureRow row;
    // zz comes before p2 and aa after it in the document, which checks document order separately
    // from definition order.
    row.json = QStringLiteral("{\"zz\":%1,\"p2\":\"x\",\"aa\":\"y\"}").arg(member);
    const auto card = builder.Build(row);
    const TTechCardParams &params = card->Params();
    QTEST(params.FindByFieldName("parameters_json.zz").Value(), "value");
    // Unknown fields (Ord 0) come first, columns then members in document
    // order; the known p2 (Ord 10) last.
    QStringList fields;
    for (int i = 0; i < params.Count(); ++i) fields.append(params[i].Def()->FieldName);
    QCOMPARE(fields,
             QStringList({"id", "number", "spec", "batch_num", "author", "updated_at",
                          "parameters_json.zz", "parameters_json.aa", "parameters_json.p2"}));
    // The stored definitions are the six columns and the two unknown members. p2 is not among them
    // because its definition came with the fixture.
    QCOMPARE(*fixture.storedFields,
             QStringList({"id", "number", "spec", "batch_num", "author", "updated_at",
                          "parameters_json.zz", "parameters_json.aa"}));
    // A second card stores nothing more.
    builder.Build(row);
    // Building the same row again finds the zz and aa definitions already stored.
    QCOMPARE(fixture.storedFields->size(), 8);
  }

  // Type texts are trimmed. Mapping and enumeration take the text after the first colon as
  // choices, while text keeps a colon suffix in its type name.
  void dataTypes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<QString>("choices");
    QTest::newRow("empty is text") << "" << int(pdtText) << "文字"
                                   << "";
    QTest::newRow("trimmed") << " 整数 " << int(pdtInteger) << "整数"
                             << "";
    QTest::newRow("timestamp") << "时间戳" << int(pdtTimestamp) << "时间戳"
                               << "";
    // The date-time text must resolve to date-time and not to a shorter type it contains.
    QTest::newRow("date-time before time") << "日期时间" << int(pdtDateTime) << "日期时间"
                                           << "";
    QTest::newRow("mapping") << "映射:0=否|1=是" << int(pdtMapping) << "映射"
                             << "0=否|1=是";
    QTest::newRow("enumeration") << "枚举:a|b" << int(pdtEnum) << "枚举"
                                 << "a|b";
    QTest::newRow("text keeps its picklist in the name") << "文字:abc" << int(pdtText) << "文字:abc"
                                                         << "";
  }
  void dataTypes() {
    QFETCH(QString, text);
    TTechCardParamDef def(1, "f", "c", false);
    // SetDataType fills DataType, DataTypeName and Choices from the one text.
    def.SetDataType(text);
    QTEST(def.DataType, "type");
    QTEST(def.DataTypeName, "typeName");
    QTEST(def.Choices, "choices");
  }

  void unknownDataType() {
    TTechCardParamDef def(1, "f", "c", false);
    try {
      // The message shows the trimmed text, and unknown types throw rather than default to text.
      def.SetDataType(" bogus ");
      QFAIL("no exception");
    } catch (const ETechCardException &e) {
      QCOMPARE(e.Message(), QStringLiteral("未知的参数类型：bogus"));
    }
  }

  void display_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // These prefixes lack the closing brace, so rows can append members. display() adds the brace.
    const QString ordinary = "{\"p294\":\"1\",\"p300\":\"2\",\"p15\":\"N1\",\"p132\":\"N2\"";
    const QString layered = "{\"p302\":\"1\",\"p15\":\"N1\",\"p132\":\"N2\"";
    const QString noS = "{\"p300\":\"2\",\"p15\":\"N1\",\"p132\":\"N2\"";
    // <X> is replaced by the S-yarn caption on ordinary cards and by the upper-layer caption on
    // layered ones. <Y> follows the same rule for the Z or lower yarn.
    QTest::newRow("<X> ordinary") << ordinary << "p15"
                                  << "S捻包纱锦纶批号"
                                  << "N1";
    QTest::newRow("<X> layered") << layered << "p15"
                                 << "上层包纱锦纶批号"
                                 << "N1";
    // Without yarn 0 the <X> value is shown empty, although the JSON holds N1. The <Y> value is
    // still shown.
    QTest::newRow("<X> without yarn 0") << noS << "p15"
                                        << "S捻包纱锦纶批号"
                                        << "";
    QTest::newRow("<Y> without yarn 0") << noS << "p132"
                                        << "Z捻包纱锦纶批号"
                                        << "N2";
    QTest::newRow("<Y> layered") << layered << "p132"
                                 << "下层包纱锦纶批号"
                                 << "N2";
    QTest::newRow("mapping 1") << ordinary + ",\"p5\":\"1\""
                               << "p5"
                               << "停产"
                               << "是";
    // A code missing from the mapping's choices displays as empty text.
    QTest::newRow("mapping 2") << ordinary + ",\"p5\":\"2\""
                               << "p5"
                               << "停产"
                               << "";
    // The choice after the CR LF in p6's type text still maps, but " 2" keeps its leading space,
    // so code 2 finds nothing.
    QTest::newRow("mapping after a line break") << ordinary + ",\"p6\":\"1\""
                                                << "p6"
                                                << "状态"
                                                << "已审核";
    QTest::newRow("mapping keeps a leading space") << ordinary + ",\"p6\":\"2\""
                                                   << "p6"
                                                   << "状态"
                                                   << "";
    // An empty timestamp displays like time 0.
    QTest::newRow("empty timestamp") << ordinary + ",\"p7\":\"\""
                                     << "p7"
                                     << "修改" << DateTimeToText(0);
    QTest::newRow("timestamp") << ordinary + ",\"p7\":86400"
                               << "p7"
                               << "修改" << DateTimeToText(86400);
    // A lower-case <x> is replaced like <X>, and its value is hidden when yarn 0 is absent.
    QTest::newRow("lower-case tag") << noS + ",\"p8\":\"v\""
                                    << "p8"
                                    << "S捻包纱.工艺"
                                    << "";
  }
  void display() {
    QFETCH(QString, json);
    QFETCH(QString, caption);
    TFixtureDefs fixture({"parameters_json.p15|<X>锦纶批号|文字",
                          "parameters_json.p132|<Y>锦纶批号|文字",
                          "parameters_json.p5|停产|映射:0=否|1=是",
                          "parameters_json.p6|状态|映射:0=草稿|\r\n1=已审核| 2=作废",
                          "parameters_json.p7|修改|时间戳", "parameters_json.p8|<x>.工艺|文字"});
    TFixtureBuilder builder(*fixture.defs);
    TFixtureRow row;
    row.json = json + QLatin1Char('}');
    const auto card = builder.Build(row);
    // The caption column holds the member key, so the parameter is looked up by its full field
    // name.
    const TTechCardParam param = card->Params().FindByFieldName("parameters_json." + caption);
    QVERIFY(param);
    QTEST(param.DisplayName(), "name");
    QTEST(param.DisplayValue(), "value");
  }

  void listParams() {
    TFixtureDefs fixture({"batch_num|基本信息.包纱批号|文字",
                          "parameters_json.p32|基本信息.铝管规格|文字",
                          "parameters_json.p15|<X>.锦纶批号|文字", "number|工艺编号|文字"});
    TFixtureBuilder builder(*fixture.defs);
    TFixtureRow row;
    row.json = "{\"p302\":\"1\",\"p32\":\"8\",\"p15\":\"N1\"}";
    const auto card = builder.Build(row);
    TStringList<TTechCardParam> lines;
    // The stale line must vanish, since ListParams replaces what the list held.
    lines.Add("stale");
    // An empty prefix lists every captioned parameter as caption=value, and <X> is resolved
    // through the card's layered mark.
    card->ListParams(lines, QString());
    // Uncaptioned parameters (the other columns) are left out.
    QCOMPARE(lines.Texts(), QStringList({"基本信息.包纱批号=B001", "基本信息.铝管规格=8",
                                         "上层包纱.锦纶批号=N1", "工艺编号=GY-1"}));
    // Each line carries its parameter object along with the text.
    QCOMPARE(lines.Object(2).Value(), QStringLiteral("N1"));
    // A prefix keeps only the parameters whose caption starts with it, and drops the prefix from
    // the text.
    card->ListParams(lines, "基本信息.");
    QCOMPARE(lines.Texts(), QStringList({"包纱批号=B001", "铝管规格=8"}));
    // FindByCaption: as stored, or after either replacement.
    const TTechCardParams &params = card->Params();
    // The layered card's parameter is found under the stored caption and under both resolved forms
    // of <X>.
    QCOMPARE(params.FindByCaption("<X>.锦纶批号").Value(), QStringLiteral("N1"));
    QCOMPARE(params.FindByCaption("S捻包纱.锦纶批号").Value(), QStringLiteral("N1"));
    QCOMPARE(params.FindByCaption("上层包纱.锦纶批号").Value(), QStringLiteral("N1"));
    QVERIFY(!params.FindByCaption("审核"));
  }
};

// Runs without a GUI application, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestTechCard)
#include "tst_techcard.moc"

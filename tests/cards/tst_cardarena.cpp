// The card list's text memory: texts of every length come back as stored,
// across chunk borders, and interning hands out one reference per text
// without ever mixing two texts up.
#include <QtTest>
#include <string>
#include <vector>

#include "cards/cardarena.h"
#include "cards/textinterner.h"

class TestCardArena : public QObject {
  Q_OBJECT
 private slots:
  void textsComeBackAsStored() {
    TCardArena arena;
    QCOMPARE(arena.Text(TCardArena::kEmpty), std::string_view());
    QCOMPARE(arena.Add(""), TCardArena::kEmpty);
    // Lengths around the one-byte length header, and texts longer than a
    // chunk; thousands of small ones fill several chunks.
    std::vector<std::string> texts;
    for (size_t length : {1, 127, 128, 300, 16383, 16384, 70000, 300000, 600000})
      texts.push_back(std::string(length, char('a' + length % 26)));
    for (int i = 0; i < 50000; ++i) texts.push_back("批号" + std::to_string(i));
    std::vector<TTextRef> refs;
    std::vector<const quint32 *> words;
    for (size_t i = 0; i < texts.size(); ++i) {
      refs.push_back(arena.Add(texts[i]));
      if (i % 1000 == 0) {
        const std::vector<quint32> numbers = {quint32(i), 7, quint32(i) + 1};
        words.push_back(arena.AddWords(numbers));
      }
    }
    for (size_t i = 0; i < texts.size(); ++i) QCOMPARE(arena.Text(refs[i]), texts[i]);
    for (size_t w = 0; w < words.size(); ++w) {
      QCOMPARE(reinterpret_cast<quintptr>(words[w]) % alignof(quint32), quintptr(0));
      QCOMPARE(words[w][0], quint32(w * 1000));
      QCOMPARE(words[w][2], quint32(w * 1000 + 1));
    }
  }

  void internedTextsAreSharedAndNeverMixed() {
    TCardArena arena;
    TTextInterner interner(arena);
    const TTextRef a = interner.Intern(3, "红点");
    QCOMPARE(interner.Intern(3, "红点"), a);
    QVERIFY(interner.Intern(3, "红") != a);
    // Far more texts than a channel's table holds: slots are taken over,
    // texts are stored again, but each reference still names its text.
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i) texts.push_back(std::to_string(i * 7919));
    for (int round = 0; round < 2; ++round)
      for (const std::string &text : texts) QCOMPARE(arena.Text(interner.Intern(5, text)), text);
    QCOMPARE(interner.Intern(5, ""), TCardArena::kEmpty);
    // A channel whose texts recur keeps sharing them after its trial, long
    // texts (compared in the arena) as well as short ones.
    const std::string longText(40, 'x');
    const TTextRef shortRef = interner.Intern(7, "12.5"), longRef = interner.Intern(7, longText);
    for (int i = 0; i < 2000; ++i) {
      QCOMPARE(interner.Intern(7, "12.5"), shortRef);
      QCOMPARE(interner.Intern(7, longText), longRef);
      QCOMPARE(arena.Text(interner.Intern(7, std::to_string(i % 10))), std::to_string(i % 10));
    }
  }
};

QTEST_GUILESS_MAIN(TestCardArena)
#include "tst_cardarena.moc"

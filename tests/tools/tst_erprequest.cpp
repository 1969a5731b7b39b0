// Reading the ERP service's raw query text: which fields are control
// fields, how values are unquoted and decoded, and which requests are
// refused (with the refusal text the program's user sees).
#include <QTest>

#include "erp-service/updaterequest.h"

using erpservice::ParseUpdateRequest;

namespace {

// "name=value" lines of the parsed parameters, in request order.
QStringList ParamLines(const erpservice::TUpdateRequest &request) {
  QStringList lines;
  // Iterating request.params yields the pairs in the order the parser kept them, so the comparison
  // also checks order. Names and values are converted from UTF-8 std::string into QString.
  for (const auto &[name, value] : request.params)
    lines << QString::fromStdString(name) + QLatin1Char('=') + QString::fromStdString(value);
  return lines;
}

}  // namespace

class TestErpRequest : public QObject {
  Q_OBJECT

 private slots:
  void accepted_data();
  void accepted();
  void refused_data();
  void refused();
};

void TestErpRequest::accepted_data() {
  QTest::addColumn<QByteArray>("query");
  QTest::addColumn<qint64>("techId");
  QTest::addColumn<QString>("pName");
  QTest::addColumn<QStringList>("params");

  // Rows built on this head all expect tech_id 12 and the p_name with its quotes removed. Each row
  // appends the parameters it tests after the head.
  const QByteArray head = "tech_id=12&p_name=\"LT.u1(张三)\"";
  // A literal '+' stays a plus sign rather than turning into a space, and the surrounding double
  // quotes are stripped.
  QTest::newRow("plus is a plus sign") << head + "&p16=\"红三角+蓝A\"" << qint64(12)
                                       << "LT.u1(张三)" << QStringList{"p16=红三角+蓝A"};
  QTest::newRow("quoted 无") << head + "&p133=\"无\"" << qint64(12) << "LT.u1(张三)"
                             << QStringList{"p133=无"};
  QTest::newRow("several, request order")
      << head + "&p16=\"红\"&p133=\"蓝\"&p_outdated=\"1\"" << qint64(12) << "LT.u1(张三)"
      << QStringList{"p16=红", "p133=蓝", "p_outdated=1"};
  QTest::newRow("percent-encoded UTF-8 and quotes")
      << QByteArray("tech_id=7&p_name=%22LT.a%28b%29%22&p16=%22%E7%BA%A2%2B%E8%93%9D%22")
      << qint64(7) << "LT.a(b)" << QStringList{"p16=红+蓝"};
  // A '%' not followed by two hex digits is kept as text, so both '%棉' and the trailing '%4'
  // survive unchanged.
  QTest::newRow("an incomplete percent sequence stays")
      << head + "&p16=\"50%棉%4\"" << qint64(12) << "LT.u1(张三)" << QStringList{"p16=50%棉%4"};
  // Only the outer quotes are removed, and the first '=' splits name from value. A later '=' and
  // the inner quote stay in the value.
  QTest::newRow("inner quotes and '=' are kept")
      << head + "&p16=\"a=\"b\"" << qint64(12) << "LT.u1(张三)" << QStringList{"p16=a=\"b"};
  QTest::newRow("unquoted and empty values")
      << head + "&p16=蓝&p133=\"\"&p29=" << qint64(12) << "LT.u1(张三)"
      << QStringList{"p16=蓝", "p133=", "p29="};
  // Leading, doubled and trailing '&' give empty fields, which are skipped. tech_id and p_name may
  // come after a parameter, tech_id may be negative (-3), and neither appears in params.
  QTest::newRow("control fields anywhere, empty fields skipped")
      << QByteArray("&&p16=\"x\"&p_name=\"LT.a(b)\"&&tech_id=-3&") << qint64(-3) << "LT.a(b)"
      << QStringList{"p16=x"};
}

void TestErpRequest::accepted() {
  QFETCH(QByteArray, query);
  QFETCH(qint64, techId);
  QFETCH(QString, pName);
  QFETCH(QStringList, params);
  const auto parsed = ParseUpdateRequest(query.toStdString());
  // On a refusal, the parser's own error text becomes the failure message.
  QVERIFY2(parsed.ok, parsed.error.c_str());
  QCOMPARE(parsed.request.techId, techId);
  QCOMPARE(QString::fromStdString(parsed.request.pName), pName);
  QCOMPARE(ParamLines(parsed.request), params);
}

void TestErpRequest::refused_data() {
  QTest::addColumn<QByteArray>("query");
  QTest::addColumn<QString>("error");

  // Every refusal opens with the same prefix. Where a name or value is at fault, it follows the
  // last colon, even when empty, as with '1x' and the empty tech_id below.
  QTest::newRow("no tech_id") << QByteArray("p_name=\"x\"&p16=\"a\"")
                              << "请求格式错误：缺少tech_id";
  QTest::newRow("tech_id not an integer")
      << QByteArray("tech_id=1x&p_name=\"x\"&p16=\"a\"") << "请求格式错误：tech_id不是整数：1x";
  QTest::newRow("empty tech_id") << QByteArray("tech_id=&p_name=\"x\"&p16=\"a\"")
                                 << "请求格式错误：tech_id不是整数：";
  QTest::newRow("no p_name") << QByteArray("tech_id=1&p16=\"a\"") << "请求格式错误：缺少p_name";
  QTest::newRow("nothing to change")
      << QByteArray("tech_id=1&p_name=\"x\"") << "请求格式错误：没有要修改的参数";
  QTest::newRow("field without '='")
      << QByteArray("tech_id=1&p_name=\"x\"&p16") << "请求格式错误：参数没有值：p16";
  QTest::newRow("name with a dot")
      << QByteArray("tech_id=1&p_name=\"x\"&a.b=\"1\"") << "请求格式错误：参数名不合法：a.b";
  QTest::newRow("empty name") << QByteArray("tech_id=1&p_name=\"x\"&=\"1\"")
                              << "请求格式错误：参数名不合法：";
  // A repeated name is refused even for a control field, as the tech_id row shows.
  QTest::newRow("repeated parameter")
      << QByteArray("tech_id=1&p_name=\"x\"&p16=\"a\"&p16=\"b\"") << "请求格式错误：参数重复：p16";
  QTest::newRow("repeated tech_id") << QByteArray("tech_id=1&tech_id=2&p_name=\"x\"&p16=\"a\"")
                                    << "请求格式错误：参数重复：tech_id";
  // p_updated_at is refused as a parameter even though its name and value are well formed.
  QTest::newRow("service-owned time") << QByteArray("tech_id=1&p_name=\"x\"&p_updated_at=5")
                                      << "请求格式错误：参数由服务填写，不能修改：p_updated_at";
  // Percent-decoding happens before the UTF-8 check, so decoded bytes that are invalid UTF-8 are
  // refused. The same holds for the overlong encoding in the next row.
  QTest::newRow("decoded bytes not UTF-8")
      << QByteArray("tech_id=1&p_name=\"x\"&p16=%FF%FE") << "请求格式错误：参数不是有效的UTF-8文本";
  QTest::newRow("overlong UTF-8") << QByteArray("tech_id=1&p_name=\"x\"&p16=%C0%AF")
                                  << "请求格式错误：参数不是有效的UTF-8文本";
}

void TestErpRequest::refused() {
  QFETCH(QByteArray, query);
  QFETCH(QString, error);
  const auto parsed = ParseUpdateRequest(query.toStdString());
  // Only ok and the exact error text are checked; nothing is asserted about the request fields on
  // a refusal.
  QVERIFY(!parsed.ok);
  QCOMPARE(QString::fromStdString(parsed.error), error);
}

QTEST_MAIN(TestErpRequest)
#include "tst_erprequest.moc"

/*
 * Builds tech cards from in-memory fixtures. TFixtureDefs turns "field|caption|type" lines into
 * definitions and collects the names of fields saved through the store function. TFixtureBuilder
 * joins a card builder to two fixed code lists and the fixture column order. Build lays a row out
 * in that same order.
 */
#include "support/cardfixture.h"

TFixtureDefs::TFixtureDefs(const QStringList &lines)
    : defs(std::make_unique<TTechCardParamDefs>()), storedFields(std::make_shared<QStringList>()) {
  int ord = 0;
  for (const QString &line : lines) {
    const QStringList parts = line.split(QLatin1Char('|'));
    // Orders go 10, 20, 30 in line order; parts.value gives an empty field or caption when a line
    // has too few parts.
    auto def =
        std::make_unique<TTechCardParamDef>(ord += 10, parts.value(0), parts.value(1), false);
    // Rejoining keeps any '|' inside the type, so "p1|Cap|x|y" gives the type "x|y".
    def->SetDataType(parts.mid(2).join(QLatin1Char('|')));
    defs->Add(std::move(def));
  }
  // The lambda shares ownership of the list, so it stays valid for as long as defs holds the
  // function.
  auto stored = storedFields;
  defs->SetStoreFunction([stored](const TTechCardParamDef &def) { stored->append(def.FieldName); });
}

std::vector<std::string> FixtureColumns() {
  return {"id", "number", "spec", "batch_num", "author", "updated_at", "parameters_json"};
}

TFixtureBuilder::TFixtureBuilder(TTechCardParamDefs &defs)
    : m_types(TErpConfig::FromText(QStringLiteral("原料类型"), QStringLiteral("1|棉\n2|涤"))),
      m_properties(
          TErpConfig::FromText(QStringLiteral("原料特性"), QStringLiteral("1|普通\n2|高弹"))),
      m_builder(defs, &m_types, &m_properties) {
  m_builder.SetColumns(FixtureColumns());
}

std::unique_ptr<TTechCard> TFixtureBuilder::Build(const TFixtureRow &row) {
  // The order must match FixtureColumns(); the spec column is always the literal "spec".
  const std::vector<std::string> texts = {
      std::to_string(row.id),     row.number.toStdString(), "spec",
      row.batchNum.toStdString(), row.author.toStdString(), row.updatedAt.toStdString(),
      row.json.toStdString()};
  // The views point into texts, which lives until Build returns.
  const std::vector<std::string_view> values(texts.begin(), texts.end());
  return m_builder.Build(values);
}

QString YarnJson(const QString &nylon0, const QString &nylonTwist0, const char *flag0,
                 const QString &nylon1, const QString &nylonTwist1, const char *flag1,
                 const QString &tube, const QString &extra) {
  QString json = QStringLiteral("{\"p294\":\"1\",\"p300\":\"2\",\"p32\":\"%1\"").arg(tube);
  json += QStringLiteral(",\"p15\":\"%1\",\"p213\":\"%2\"").arg(nylon0, nylonTwist0);
  json += QStringLiteral(",\"p132\":\"%1\",\"p214\":\"%2\"").arg(nylon1, nylonTwist1);
  // A null flag leaves its key out of the object entirely.
  if (flag0) json += QStringLiteral(",\"p16\":\"%1\"").arg(QString::fromUtf8(flag0));
  if (flag1) json += QStringLiteral(",\"p133\":\"%1\"").arg(QString::fromUtf8(flag1));
  // extra is pasted in as is, so it must be complete members such as "\"p1\":\"x\"".
  if (!extra.isEmpty()) json += QLatin1Char(',') + extra;
  return json + QLatin1Char('}');
}

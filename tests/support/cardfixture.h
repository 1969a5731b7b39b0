#pragma once
// Shared by the card and production-data tests: tech cards built from small JSON
// fixtures without a database, and demo-like card sets.
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "cards/cardbuilder.h"
#include "cards/erpconfig.h"
#include "cards/paramdefs.h"
#include "cards/techcards.h"

// The columns of the substitute ct_technology that the fixtures fill.
std::vector<std::string> FixtureColumns();

// Definitions from lines "field|caption|type" (type as data_type, may carry
// ":choices"); definitions made later for unknown fields are recorded in
// StoredFields instead of db_dict.
struct TFixtureDefs {
  explicit TFixtureDefs(const QStringList &lines = {});
  std::unique_ptr<TTechCardParamDefs> defs;
  std::shared_ptr<QStringList> storedFields;
};

// A card row: the JSON and the header columns.
struct TFixtureRow {
  QString json;
  QString batchNum = QStringLiteral("B001");
  QString number = QStringLiteral("GY-1");
  QString updatedAt = QStringLiteral("1000");
  QString author = QStringLiteral("erp");
  qint32 id = 1;
};

// Builds cards over one set of definitions and the fixture code lists
// ("原料类型" 1|棉 2|涤, "原料特性" 1|普通 2|高弹).
class TFixtureBuilder {
 public:
  explicit TFixtureBuilder(TTechCardParamDefs &defs);
  std::unique_ptr<TTechCard> Build(const TFixtureRow &row);

 private:
  TErpConfig m_types;
  TErpConfig m_properties;
  TTechCardBuilder m_builder;
};

// The JSON of an ordinary card with an S and a Z yarn: nylon batches,
// nylon twist codes, flags (nullptr: key absent) and tube spec.
QString YarnJson(const QString &nylon0, const QString &nylonTwist0, const char *flag0,
                 const QString &nylon1, const QString &nylonTwist1, const char *flag1,
                 const QString &tube, const QString &extra = {});

#include "cards/erpconfig.h"

#include <QRegularExpression>

#include "data/dm.h"
#include "data/productiondata.h"

namespace {

const QString kSelectConfig = QStringLiteral("select value from ct_config where `name`=:cfg_name");
const QString kRawMaterialTypes = QStringLiteral("原料类型");
const QString kRawMaterialProperties = QStringLiteral("原料特性");

}  // namespace

TErpConfig::TErpConfig(const QString &configName) : m_configName(configName) {
  auto query = fmDM().NewErpQuery();
  query->SetSQL(kSelectConfig);
  query->SetText("cfg_name", configName);
  query->Open();
  if (!query->Eof()) SetText(query->AsString(0));
  query->Close();
}

TErpConfig TErpConfig::FromText(const QString &configName, const QString &text) {
  TErpConfig config;
  config.m_configName = configName;
  config.SetText(text);
  return config;
}

// Lines split at any line break (CR LF, LF or CR), as a string list reads a
// text; the last empty line after a final break is not a line.
void TErpConfig::SetText(const QString &text) {
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
  m_lines = text.split(lineBreak);
  if (!m_lines.isEmpty() && m_lines.last().isEmpty()) m_lines.removeLast();
  m_names.clear();
  for (const QString &line : m_lines) {
    const qsizetype bar = line.indexOf(QLatin1Char('|'));
    if (bar < 0) continue;  // a line without "|" names no code
    m_names.emplace(line.left(bar).toStdString(), line.mid(bar + 1));  // the first line wins
  }
}

QString TErpConfig::Values(const QString &code) const { return Value(code.toStdString()); }

QString TErpConfig::Value(std::string_view code) const {
  const auto it = m_names.find(code);
  return it == m_names.end() ? QString() : it->second;
}

TErpConfig &RawMaterialTypes() {
  static std::unique_ptr<TErpConfig> instance;
  return ProductionInstance(instance,
                            [] { return std::make_unique<TErpConfig>(kRawMaterialTypes); });
}

TErpConfig &RawMaterialProperties() {
  static std::unique_ptr<TErpConfig> instance;
  return ProductionInstance(instance,
                            [] { return std::make_unique<TErpConfig>(kRawMaterialProperties); });
}

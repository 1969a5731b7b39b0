#pragma once
// TErpConfig: one code list of the ERP's configuration table ct_config,
// whose value holds lines "code|name". The program reads "原料类型" (raw-
// material types) and "原料特性" (raw-material properties) to name the codes
// of the tech cards; each is read once, on first use, and kept to the end.
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>
#include <unordered_map>

class TErpConfig {
 public:
  // Reads the value of configName from ct_config (empty when there is none).
  explicit TErpConfig(const QString &configName);
  // A list made from text (lines "code|name").
  static TErpConfig FromText(const QString &configName, const QString &text);

  QString ConfigName() const { return m_configName; }
  const QStringList &Lines() const { return m_lines; }
  // The name of a code: the part after "|" of the first line whose part
  // before "|" equals code exactly; empty when the code is not listed.
  QString Values(const QString &code) const;
  QString Value(std::string_view code) const;

 private:
  TErpConfig() = default;
  void SetText(const QString &text);

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  QString m_configName;
  QStringList m_lines;
  std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_names;  // UTF-8 code -> name
};

TErpConfig &RawMaterialTypes();       // "原料类型"
TErpConfig &RawMaterialProperties();  // "原料特性"

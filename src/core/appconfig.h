#pragma once
// TAppConfig: the small name=value file "<ApplicationName>.cfg" in the data
// folder that remembers choices between runs (last login name, card reader
// device, printer, ...). Names compare case-insensitively; a key set to the
// empty text stays as "name=". CR LF line ends, UTF-8. The program's one
// instance (AutoSave false) is written once, at the orderly end of the run.
#include <QString>
#include <QStringList>

class TAppConfig {
 public:
  explicit TAppConfig(bool autoSave, const QString &fileName = {});  // empty = default file
  ~TAppConfig();  // Save()

  QString GetValue(const QString &name) const;
  void SetValue(const QString &name, const QString &value);
  void Save();  // writes when Modified

  QString FileName() const { return m_fileName; }
  bool Modified() const { return m_modified; }
  bool AutoSave() const { return m_autoSave; }

 private:
  int IndexOf(const QString &name) const;

  QString m_fileName;
  QStringList m_lines;
  bool m_modified = false;
  bool m_autoSave = false;
};

// The program's instance; created by InitAppConfig(), saved and freed by
// FinalizeAppConfig() (program end).
TAppConfig &AppConfig();
void InitAppConfig();
void FinalizeAppConfig();

#include "core/appconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>
#include <stdexcept>

#include "core/identity.h"
#include "core/runlog.h"

namespace {

const QString LineEnd = QStringLiteral("\r\n");
const QString ReadErrorText = QStringLiteral("无法读取文件 \"%1\": %2");
const QString SaveErrorText = QStringLiteral("无法保存配置文件 \"%1\": %2");

std::unique_ptr<TAppConfig> &Instance() {
  static std::unique_ptr<TAppConfig> instance;
  return instance;
}

// The name part of a "name=value" line; a line without '=' has no name.
QString NameOf(const QString &line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : line.left(eq);
}

}  // namespace

TAppConfig::TAppConfig(bool autoSave, const QString &fileName)
    : m_fileName(fileName.isEmpty() ? DataFolder() + ApplicationName + QStringLiteral(".cfg")
                                    : fileName),
      m_autoSave(autoSave) {
  QDir().mkpath(QFileInfo(m_fileName).absolutePath());
  QFile file(m_fileName);
  if (!file.exists()) return;  // first run: an empty store
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(ReadErrorText.arg(m_fileName, file.errorString()).toStdString());
  QString text = QString::fromUtf8(file.readAll());
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);  // a BOM from a hand edit
  text.replace(LineEnd, QStringLiteral("\n"));
  m_lines = text.split(QLatin1Char('\n'));
  // The last line end closes the last line rather than opening an empty one.
  if (!m_lines.isEmpty() && m_lines.constLast().isEmpty()) m_lines.removeLast();
}

TAppConfig::~TAppConfig() { Save(); }

QString TAppConfig::GetValue(const QString &name) const {
  const int index = IndexOf(name);
  if (index < 0) return {};
  const QString &line = m_lines.at(index);
  return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

void TAppConfig::SetValue(const QString &name, const QString &value) {
  const QString line = name + QLatin1Char('=') + value;
  const int index = IndexOf(name);
  if (index < 0)
    m_lines.append(line);
  else
    m_lines[index] = line;
  m_modified = true;
  if (m_autoSave) Save();
}

void TAppConfig::Save() {
  if (!m_modified) return;
  // Written to a temporary file and renamed over the old one, so a failure
  // half-way never leaves a cut-off configuration behind.
  QSaveFile file(m_fileName);
  QByteArray data;
  for (const QString &line : std::as_const(m_lines)) data += (line + LineEnd).toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
    LogError(SaveErrorText.arg(m_fileName, file.errorString()));
    return;
  }
  m_modified = false;
}

int TAppConfig::IndexOf(const QString &name) const {
  for (int i = 0; i < m_lines.size(); ++i)
    if (NameOf(m_lines.at(i)).compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

TAppConfig &AppConfig() {
  // Created on first use too, so a facility used before the orderly start
  // (a test, a tool) still has a store.
  if (!Instance()) InitAppConfig();
  return *Instance();
}

void InitAppConfig() { Instance() = std::make_unique<TAppConfig>(false); }

void FinalizeAppConfig() { Instance().reset(); }

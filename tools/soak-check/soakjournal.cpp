#include "soak-check/soakjournal.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

TSoakLine FromObject(const QJsonObject &object, const QString &source) {
  TSoakLine line;
  line.source = source;
  line.kind = object["kind"].toString();
  line.terminal = object["terminal"].toString();
  line.start = QDateTime::fromString(object["start"].toString(), Qt::ISODateWithMs);
  line.end = QDateTime::fromString(object["end"].toString(), Qt::ISODateWithMs);
  line.done = object["outcome"].toString() == QLatin1String("done");
  line.message = object["message"].toString();
  line.date = QDate::fromString(object["date"].toString(), Qt::ISODate);
  if (object.contains("version")) line.version = object["version"].toInt();
  if (object.contains("print_num")) line.printNum = object["print_num"].toInt();
  line.jobName = object["job_name"].toString();
  return line;
}

}  // namespace

TSoakJournals ReadSoakJournals(const QStringList &files) {
  TSoakJournals journals;
  for (const QString &name : files) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
      journals.missing.append(name);
      continue;
    }
    const QList<QByteArray> texts = file.readAll().split('\n');
    for (qsizetype n = 0; n < texts.size(); ++n) {
      if (texts[n].trimmed().isEmpty()) continue;
      const QString source = QStringLiteral("%1:%2").arg(name).arg(n + 1);
      const QJsonDocument document = QJsonDocument::fromJson(texts[n]);
      if (document.isObject())
        journals.lines.push_back(FromObject(document.object(), source));
      else
        journals.unreadable.append(source);
    }
  }
  return journals;
}

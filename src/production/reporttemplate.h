#pragma once
// TReportTemplate: one report layout kept as a file in the application
// table `templates` (name, file extension, file time stamp, content). The
// printing code makes one per print, loads the layout from GetContent() or
// writes a newer layout into it and saves it back.
#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <memory>

class TReportTemplate {
 public:
  // Reads the row named name (Tid 0 and no content when there is none).
  explicit TReportTemplate(const QString &name);

  qint32 Tid = 0;  // 0: not stored yet
  QString TName;
  QString FExt;      // lower case
  qint64 FTime = 0;  // time stamp of the file the content came from (caller's unit)

  // Content exists and is not empty.
  bool HasData() const;
  // The content, positioned at its start; made empty first when there is
  // none. Callers read a layout from it or write into it; writing over a
  // longer content keeps its tail, so a new layout is better put with
  // SetContent.
  QIODevice &GetContent();
  // Replaces the whole content.
  void SetContent(const QByteArray &content);
  // Stores the content: under a new name (non-empty and different from
  // TName) as a new row, else into the template's row (a new one when it
  // has none yet).
  void Save(const QString &name, const QString &ext, qint64 fileTime);

 private:
  std::unique_ptr<QBuffer> m_content;
};

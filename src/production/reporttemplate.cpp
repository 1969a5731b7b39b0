/*
 * Keeps one report layout's row of the templates table in memory. The constructor reads the row by
 * name, and GetContent and SetContent work on an in-memory buffer of the file's bytes. Save writes
 * that buffer back as an insert or an update, chosen by Tid.
 */
#include "production/reporttemplate.h"

#include "data/dm.h"

namespace {

const QString kSelectTemplate = QStringLiteral("select * from templates where tname=:tname");
const QString kInsertTemplate = QStringLiteral(
    "insert into templates(tname, fext, ftime, tfile) values(:tname, :fext, :ftime, :tfile)");
const QString kUpdateTemplate = QStringLiteral(
    "update templates set tname=:tname, fext=:fext, ftime=:ftime, tfile=:tfile where tid=:tid");

}  // namespace

TReportTemplate::TReportTemplate(const QString &name) : TName(name) {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kSelectTemplate);
  query->SetText("tname", name);
  query->Open();
  // With no matching row, Tid stays 0 and m_content stays null, so HasData is false and a later
  // Save inserts.
  if (!query->Eof()) {
    Tid = qint32(query->AsInt("tid"));
    FTime = query->AsInt("ftime");
    FExt = query->AsString("fext").toLower();
    m_content = std::make_unique<QBuffer>();
    m_content->setData(query->AsBlob("tfile"));
  }
  query->Close();
}

bool TReportTemplate::HasData() const { return m_content && m_content->size() > 0; }

QIODevice &TReportTemplate::GetContent() {
  if (!m_content) m_content = std::make_unique<QBuffer>();
  // The buffer is opened only once, so earlier writes are kept, and seek(0) makes every caller
  // start at the beginning.
  if (!m_content->isOpen()) m_content->open(QIODevice::ReadWrite);
  m_content->seek(0);
  return *m_content;
}

void TReportTemplate::SetContent(const QByteArray &content) {
  if (!m_content) m_content = std::make_unique<QBuffer>();
  m_content->close();  // a buffer takes new data only while closed
  m_content->setData(content);
}

// ftime is bound as a 64-bit integer: the column holds the caller's time
// stamp whole instead of cutting it to 32 bits.
void TReportTemplate::Save(const QString &name, const QString &ext, qint64 fileTime) {
  // A new name drops the row id, so the old row is left as it is and the content goes into a new
  // row.
  if (!name.isEmpty() && name != TName) {
    Tid = 0;
    TName = name;
  }
  const bool insert = Tid == 0;
  auto query = fmDM().NewAppQuery();
  query->SetSQL(insert ? kInsertTemplate : kUpdateTemplate);
  query->SetText("tname", TName);
  query->SetText("fext", ext.toLower());
  query->SetInt("ftime", fileTime);
  query->SetBlob("tfile", m_content ? m_content->data() : QByteArray());
  if (!insert) query->SetInt("tid", Tid);
  query->ExecSQL();
  FTime = fileTime;
  FExt = ext.toLower();
  // The id is taken after the insert so that the next Save updates this row.
  if (insert) Tid = qint32(query->LastInsertId());
}

/*
 * Loads one class of sys_params rows into owned items in param_ord order and answers lookups by
 * short name or tag with linear scans. AttendanceShifts hands the building of its shared instance
 * to ProductionInstance.
 */
#include "production/sysparams.h"

#include "data/dm.h"
#include "data/productiondata.h"

namespace {

const QString kSelectClass =
    QStringLiteral("select * from sys_params where param_class=:param_class order by param_ord");
const QString kAttendanceShifts = QStringLiteral("出勤班次");

}  // namespace

QString TSysParamItem::ShortName() const {
  // lastIndexOf gives -1 when there is no backslash, so mid(0) returns the whole name; for "A\B"
  // it returns "B".
  return ParamName.mid(ParamName.lastIndexOf(QLatin1Char('\\')) + 1);
}

TSysParam::TSysParam(const QString &paramClass) : m_paramClass(paramClass) {
  auto query = fmDM().NewAppQuery();
  query->SetSQL(kSelectClass);
  query->SetText("param_class", paramClass);
  query->Open();
  // Field positions are resolved once, before the row loop, rather than by name for each row.
  const int ord = query->FieldIndexOrThrow("param_ord");
  const int name = query->FieldIndexOrThrow("param_name");
  const int tag = query->FieldIndexOrThrow("param_tag");
  const int note = query->FieldIndexOrThrow("note");
  for (; !query->Eof(); query->Next()) {
    auto item = std::make_unique<TSysParamItem>();
    // Each item lives on the heap under m_items, so pointers from At, FindByName and FindByTag
    // stay valid while this TSysParam lives.
    item->Owner = this;
    item->ParamOrd = qint32(query->AsInt(ord));
    item->ParamName = query->AsString(name);
    item->ParamTag = qint32(query->AsInt(tag));
    item->Note = query->AsString(note);
    m_items.push_back(std::move(item));
  }
  query->Close();
}

TSysParamItem *TSysParam::FindByName(const QString &name) const {
  // With duplicate short names, the one earliest in param_ord order wins.
  for (const auto &item : m_items)
    if (item->ShortName() == name) return item.get();
  return nullptr;
}

TSysParamItem *TSysParam::FindByTag(qint32 tag) const {
  for (const auto &item : m_items)
    if (item->ParamTag == tag) return item.get();
  return nullptr;
}

// Callers ask only for names and tags the class holds; for any other the
// answer is a value no shift has rather than a crash.
qint32 TSysParam::TagByName(const QString &name) const {
  const TSysParamItem *item = FindByName(name);
  return item ? item->ParamTag : -1;
}

QString TSysParam::NameByTag(qint32 tag) const {
  const TSysParamItem *item = FindByTag(tag);
  return item ? item->ShortName() : QString();
}

TSysParam &AttendanceShifts() {
  static std::unique_ptr<TSysParam> instance;
  return ProductionInstance(instance,
                            [] { return std::make_unique<TSysParam>(kAttendanceShifts); });
}

#pragma once
// System parameters of the application table sys_params, one class at a
// time (the program uses the class "出勤班次", attendance shifts, through
// AttendanceShifts(), read once on first use).
//
// TSysParam owns its items.
#include <QString>
#include <memory>
#include <vector>

class TSysParam;

class TSysParamItem {
 public:
  TSysParam *Owner = nullptr;
  qint32 ParamOrd = 0;
  QString ParamName;  // may be a path whose parts are separated by "\"
  qint32 ParamTag = 0;
  QString Note;

  // The part of ParamName after its last "\".
  QString ShortName() const;
};

class TSysParam {
 public:
  // Reads the parameters of paramClass in param_ord order.
  explicit TSysParam(const QString &paramClass);

  QString ParamClass() const { return m_paramClass; }
  int Count() const { return int(m_items.size()); }
  TSysParamItem *At(int index) const { return m_items[size_t(index)].get(); }

  // The first item whose ShortName equals name exactly, or null.
  TSysParamItem *FindByName(const QString &name) const;
  // The first item with this tag, or null.
  TSysParamItem *FindByTag(qint32 tag) const;
  // ParamTag of FindByName(name); -1 when the class has no such name.
  qint32 TagByName(const QString &name) const;
  // ShortName of FindByTag(tag); empty when the class has no such tag.
  QString NameByTag(qint32 tag) const;

 private:
  QString m_paramClass;
  std::vector<std::unique_ptr<TSysParamItem>> m_items;
};

// The class "出勤班次".
TSysParam &AttendanceShifts();

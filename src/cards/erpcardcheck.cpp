/*
 * Reads one card's updated_at and parameters_json by id and decides whether a change whose answer
 * was lost is there. Holds requires p_name to equal the modifier and every sent parameter to be
 * present with the sent text. A missing row or unusable JSON gives NotApplied; an EKorvaneError
 * from the query gives Unreadable with its message.
 */
#include "cards/erpcardcheck.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "data/dm.h"
#include "data/sqlerror.h"

namespace {

const QString kReadCard =
    QStringLiteral("select updated_at, parameters_json from ct_technology where id = :tid");
const QString kModifierKey = QStringLiteral("p_name");

// A member as text; numbers as the service would have been sent them.
QString MemberText(const QJsonObject &params, const QString &key) {
  const QJsonValue value = params.value(key);
  if (value.isString()) return value.toString();
  // A JSON number is compared by its text with up to 17 significant digits: 2.5 gives "2.5", 100
  // gives "100".
  if (value.isDouble()) return QString::number(value.toDouble(), 'g', 17);
  return QString();
}

bool Holds(const QJsonObject &params, const QString &modifier, const QList<TParamChange> &changes) {
  if (MemberText(params, kModifierKey) != modifier) return false;
  for (const TParamChange &change : changes)
    if (!params.contains(change.name) || MemberText(params, change.name) != change.value)
      return false;
  return true;
}

}  // namespace

TCardCheck CheckChangeInErp(qint32 techId, const QString &modifier,
                            const QList<TParamChange> &params) {
  const TErpServiceBusyScope busy;
  TCardCheck check;
  try {
    auto query = fmDM().NewErpQuery();
    query->SetSQL(kReadCard);
    query->SetInt("tid", techId);
    query->Open();
    if (query->Eof()) {
      check.state = TCardCheckState::NotApplied;
      return check;
    }
    const qint64 updatedAt = query->AsInt(0);
    const QJsonDocument json = QJsonDocument::fromJson(query->AsBlob(1));
    query->Close();
    // JSON that does not parse, or is not an object, counts as NotApplied, not Unreadable.
    const bool applied = json.isObject() && Holds(json.object(), modifier, params);
    check.state = applied ? TCardCheckState::Applied : TCardCheckState::NotApplied;
    // updatedAt is left at 0 unless the change is applied.
    if (applied) check.updatedAt = updatedAt;
  } catch (const EKorvaneError &e) {
    check.state = TCardCheckState::Unreadable;
    check.error = e.Message();
  }
  return check;
}

/*
 * Turns a tech card, a covered yarn and the flag-label conflicts into JSON objects for
 * korvane-cli. CardToJson calls YarnToJson for each yarn the card has. ConflictsToJson asks the
 * card list for the conflicting labels, then for each label asks for the yarns that carry it, and
 * builds one object per label. Values come straight from the accessors under fixed snake_case
 * keys.
 */
#include "cli/cardjson.h"

#include "cards/techcards.h"
#include "data/dm.h"

QJsonObject YarnToJson(const TCoveredYarn &yarn) {
  return {{"index", yarn.Index()},
          {"name", yarn.Name()},
          {"twist", yarn.Twist()},
          {"direction", yarn.DirectionText()},
          {"nylon_batch", yarn.NylonBatch()},
          {"nylon_twist", yarn.NylonTwist()},
          {"twist_spec", yarn.TwistSpec()},
          {"raw_material_type", yarn.RawMaterialType()},
          {"raw_material_property", yarn.RawMaterialProperty()},
          {"flag", yarn.Flag()},
          {"has_flag", yarn.HasFlag()},
          {"flag_label", yarn.FlagLabel()},
          {"full_label", yarn.FullLabel()},
          {"tube_label", yarn.TubeLabel()}};
}

QJsonObject CardToJson(const TTechCard &card) {
  QJsonArray yarns;
  // Only yarn slots 0 and 1 are checked, and a slot without a yarn is left out, so the array holds
  // zero, one or two objects.
  for (int i = 0; i < 2; ++i)
    if (card.HasYarn(i)) yarns.append(YarnToJson(*card.Yarn(i)));
  QJsonArray params;
  const TTechCardParams &list = card.Params();
  for (int i = 0; i < list.Count(); ++i) {
    // Parameters keep the list's order, and each gives its definition's field name beside its
    // display name and value.
    const TTechCardParam param = list[i];
    params.append(QJsonObject{{"field", param.Def()->FieldName},
                              {"name", param.DisplayName()},
                              {"value", param.DisplayValue()}});
  }
  return {{"id", card.Id()},
          {"number", card.Number()},
          {"spec", card.Spec()},
          {"batch_num", card.BatchNum()},
          {"layered", card.Layered()},
          {"tube_spec", card.TubeSpec()},
          {"author", card.Author()},
          {"updated_at", card.UpdatedAt()},
          {"updated_text", DateTimeToText(card.UpdatedAt())},
          {"outdated", card.Outdated()},
          {"yarns", yarns},
          {"params", params}};
}

QJsonArray ConflictsToJson(TTechCards &cards) {
  TStringList<> labels;
  cards.ListConflictingLabels(labels);
  QJsonArray conflicts;
  for (const QString &label : labels.Texts()) {
    TStringList<TCoveredYarn *> yarns;
    // A second list query per label fills the yarns carrying it; each line's object is the yarn
    // itself and is dereferenced below.
    cards.ListYarnsByFlagLabel(label, yarns);
    QJsonArray list;
    for (const auto &line : yarns.Lines()) {
      QJsonObject yarn = YarnToJson(*line.object);
      // Conflict entries add the yarn's own update text, which plain YarnToJson output does not
      // carry.
      yarn.insert("updated_text", line.object->UpdatedText());
      list.append(yarn);
    }
    conflicts.append(QJsonObject{{"label", label}, {"yarns", list}});
  }
  return conflicts;
}

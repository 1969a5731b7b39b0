#pragma once
// JSON forms of the production data for korvane-cli.
#include <QJsonArray>
#include <QJsonObject>

class TTechCard;
class TCoveredYarn;
class TTechCards;

// Header fields, yarns with their labels, and every parameter with its
// display name and value in list order.
QJsonObject CardToJson(const TTechCard &card);
QJsonObject YarnToJson(const TCoveredYarn &yarn);
// The lines of ListConflictingLabels, each with the yarns that carry it.
QJsonArray ConflictsToJson(TTechCards &cards);

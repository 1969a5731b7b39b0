#pragma once
// The comma text of a list of names (the users' privileges column, the
// covered yarns of a plan line): names separated by ","; a name holding a
// blank (or any character up to the blank), a comma or a double quote is
// enclosed in double quotes with inner quotes doubled. When read, a blank outside quotes separates names as
// well, and an empty item between two commas is kept as an empty name.
#include <QString>
#include <QStringList>

QStringList ParseCommaText(const QString &text);
QString ToCommaText(const QStringList &names);

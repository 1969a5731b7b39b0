#pragma once
// The wall clock of an ERP integer time, for code that reads many of them.
#include <QDateTime>

// The date and time of day that UnixToLocalDateTime (data/dm.h) gives and
// DateTimeToText shows, held with a UTC time spec: reading them needs no
// look-up of the zone, which a local QDateTime makes at every construction
// (a stat of the zone file). Defined with the other ERP time conversions in
// dm.cpp.
QDateTime UnixToWallClock(qint64 unixTime);

#pragma once
// Small helpers shared by every part of the program.
#include <QDate>
#include <QString>

// True when the host answers the system ping with a TTL; retry, pause and
// logging rules in the .cpp. Blocks; called from the connecting thread.
bool PingHost(const QString &host, int tries);
// Windows SDK name of a window message number, else the number in decimal.
QString MessageName(unsigned message);
// 1234567 -> "1,234,567".
QString FormatThousands(qint64 n);
// "周一" ... "周日".
QString WeekdayName(const QDate &date);

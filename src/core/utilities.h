#pragma once
// Small helpers shared by every part of the program.
#include <QDate>
#include <QString>
#include <QStringList>

// True when the host answers the system ping with a TTL; retry, pause and
// logging rules in the .cpp. Blocks; called from the connecting thread.
bool PingHost(const QString &host, int tries);
// PingHost gives up after this many failed pings (no reply, ping not run)...
inline constexpr int PingMaxFailures = 10;
// ...and waits this long after each of them before the next try.
inline constexpr int PingRetryPauseMs = 500;
// Tests shorten the pause; a negative value restores PingRetryPauseMs.
void SetPingRetryPauseForTests(int milliseconds);
// The arguments PingHost gives the system ping before the host name (one
// echo request, one second's wait for the reply).
QStringList PingArguments();

// Windows SDK name of a window message number, else the number in decimal.
QString MessageName(unsigned message);
// 1234567 -> "1,234,567".
QString FormatThousands(qint64 n);
// "周一" ... "周日".
QString WeekdayName(const QDate &date);

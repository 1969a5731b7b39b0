#pragma once
// korvane-cli stats --month YYYY-MM [--filter T] [--csv]: the monthly tube
// statistics ("铝管需求汇总") as the statistics page computes them.
#include <QString>

class QCommandLineParser;

void AddStatsOptions(QCommandLineParser &parser);
// Runs the command; returns the exit code (2 for a wrong month).
int RunStatsCommand(const QCommandLineParser &parser);

#pragma once
// korvane-cli's plan commands: the covering plan, the nylon demand summary,
// the winding plan and the changes since the last print of one day, as the
// winding plan screens compute them (reading a plan mirrors it, exactly as
// the screen does). JSON on standard output, CSV with --csv.
#include <QString>

class QCommandLineParser;

// Adds the options of the plan commands and their lines of the help text.
void AddPlanOptions(QCommandLineParser &parser);
bool IsPlanCommand(const QString &command);
// Runs a plan command; returns the exit code (2 for a wrong command line).
int RunPlanCommand(const QString &command, const QCommandLineParser &parser);

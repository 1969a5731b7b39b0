#pragma once
// The private CUPS scheduler of scripts/test keeps every job it received as
// a file in its spool folder ($KORVANE_CUPS_DIR/spool); the print tests read
// those files back with poppler's tools.
#include <QString>
#include <QStringList>

// The job files, oldest first.
QStringList PrintQueueJobs();
// The file of the job after the first `before` ones, once the scheduler has
// written it; empty when none came within ten seconds.
QString WaitForPrintJob(int before);
// What a program prints, compatibility-normalised: Qt's PDF writer maps a
// glyph to the lowest code point that shows it, and the CJK fonts share
// glyphs between the Kangxi radicals and the ideographs (⽣ and 生).
QString RunForText(const QString &program, const QStringList &arguments);

#pragma once
// Format(): the program's "%s"/"%d" format texts filled from a list of values,
// the way the shop floor's texts are written ("PING %s 第%d次失败").
// Supported: %s %d %u %x %f %g %%, with optional width/precision ("%3.3d"
// zero-pads to three digits, "%.2f"). A missing argument formats as empty.
#include <QString>
#include <QVariantList>

QString Format(const QString &format, const QVariantList &args);

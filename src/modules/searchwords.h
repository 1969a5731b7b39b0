#pragma once
// Text rules of the incremental search (TSearcher): how a search text is cut
// into words and how letters are compared. Free of widgets.
#include <QString>
#include <QStringList>

// Cuts text at spaces and control characters (codes 1 to 31); runs of them
// give no empty words. A section from a single or double quote to the
// matching quote is not cut, keeps its quotes, and is not ended by a doubled
// quote inside it; an unmatched quote runs to the end of the text.
QStringList SplitSearchWords(const QString &text);

// Upper-cases the ASCII letters a to z only; every other character
// (Chinese ones, accented letters) stays as it is.
QString FoldAsciiCase(const QString &text);

// Removes the characters of code 32 or below at both ends.
QString TrimControlAndSpace(const QString &text);

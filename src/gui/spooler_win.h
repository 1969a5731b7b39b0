#pragma once
// Windows only (no Qt here): what the print spooler says about a printer
// and the jobs handed to it. Qt's Windows print engine ignores the result
// of EndDoc, so a job the spooler could not take would count as printed;
// the program asks the spooler itself.
#include <set>
#include <string>

// The ids of the jobs in the printer's queue now; empty when the queue
// cannot be read.
std::set<unsigned long> SpoolerJobIdsWin(const std::wstring &printer);

// Empty when the printer is ready to print and none of the jobs that were
// not among 'before' is in trouble; otherwise why (in Chinese, for the user).
std::wstring SpoolerProblemWin(const std::wstring &printer, const std::set<unsigned long> &before);

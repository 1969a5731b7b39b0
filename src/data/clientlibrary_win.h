#pragma once
// Windows only: loads the client DLL from the given path and answers the
// delay-load helper's request for "libmariadb.dll" with it.
#include <string>

bool LoadClientLibraryWin(const std::wstring &path, std::string &error);

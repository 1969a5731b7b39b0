#pragma once
// The read-outs are UTF-8 bytes with LF line ends. Windows' C runtime opens
// standard output in text mode and would turn every LF into CR LF, so the
// JSON would differ from the same read-out on Linux: there it is switched
// to binary mode before anything is written. Elsewhere nothing to do.
#ifdef _WIN32
void UseBinaryStandardOutput();
#else
inline void UseBinaryStandardOutput() {}
#endif

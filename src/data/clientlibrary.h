#pragma once
// Makes the MySQL client library available before the first connection. On
// Windows the program carries the client DLL in its resources, writes it to
// the data folder as "libmysql64.dll" once and loads it from there (the
// import is delay-loaded); elsewhere the system library is linked and this
// does nothing. Throws ESqlError when the library cannot be made ready.
void PrepareClientLibrary();

# Run at build time (cmake -DOUTPUT=<file> -P BuildStamp.cmake): writes the
# program's build stamp, the local time now ("yyyy-mm-dd hh:nn:ss";
# SOURCE_DATE_EPOCH overrides it for reproducible builds), as the one
# definition of BuildTimeStamp. The file is rewritten only when the text
# changes, so an unchanged stamp rebuilds nothing.
if(NOT OUTPUT)
  message(FATAL_ERROR "BuildStamp.cmake needs -DOUTPUT=<file>")
endif()
string(TIMESTAMP stamp "%Y-%m-%d %H:%M:%S")
file(CONFIGURE OUTPUT ${OUTPUT}
  CONTENT "#include \"core/version.h\"\nextern const char BuildTimeStamp[] = \"${stamp}\";\n")

# korvane_windows_client_library(target): Windows only. A fresh terminal has
# no MariaDB client, so the program carries the DLL named by
# KORVANE_CLIENT_DLL as the resource ":/LIBMYSQL"; PrepareClientLibrary
# (src/data/clientlibrary.cpp) writes it to the data folder and loads it
# before the first connection. The import of "libmariadb.dll" is delay-loaded
# so the program starts without the DLL beside it; the delay-load hook in
# src/data/clientlibrary_win.cpp hands over the module loaded from there.
function(korvane_windows_client_library target)
  if(NOT KORVANE_CLIENT_DLL OR NOT EXISTS "${KORVANE_CLIENT_DLL}")
    message(FATAL_ERROR "KORVANE_CLIENT_DLL must name the MariaDB client DLL to embed "
                        "(libmariadb.dll, see docs/operations.md)")
  endif()
  target_include_directories(${target} PUBLIC ${MARIADB_INCLUDE_DIRS})

  set_source_files_properties("${KORVANE_CLIENT_DLL}" PROPERTIES QT_RESOURCE_ALIAS LIBMYSQL)
  qt_add_resources(${target} korvane_client_library PREFIX "/" FILES "${KORVANE_CLIENT_DLL}"
    OPTIONS --no-zstd)

  if(MSVC)
    # The import library of the DLL's own build, with the linker's delay-load.
    target_link_libraries(${target} PUBLIC ${MARIADB_LINK_LIBRARIES} delayimp)
    target_link_options(${target} INTERFACE "/DELAYLOAD:libmariadb.dll")
  else()
    # mingw-w64: a delay-import library made from the DLL's exports.
    find_program(KORVANE_GENDEF NAMES gendef x86_64-w64-mingw32-gendef REQUIRED)
    find_program(KORVANE_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/client-library)
    set(delaylib ${work}/libmariadb-delay.a)
    add_custom_command(OUTPUT ${delaylib}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
      COMMAND ${CMAKE_COMMAND} -E copy "${KORVANE_CLIENT_DLL}" ${work}/libmariadb.dll
      COMMAND ${KORVANE_GENDEF} libmariadb.dll
      COMMAND ${KORVANE_DLLTOOL} --input-def libmariadb.def --dllname libmariadb.dll
              --output-delaylib ${delaylib}
      WORKING_DIRECTORY ${work}
      DEPENDS "${KORVANE_CLIENT_DLL}"
      COMMENT "Delay-import library of the MariaDB client"
      VERBATIM)
    add_custom_target(${target}_delaylib DEPENDS ${delaylib})
    add_dependencies(${target} ${target}_delaylib)
    target_link_libraries(${target} PUBLIC ${delaylib} delayimp)
  endif()
endfunction()

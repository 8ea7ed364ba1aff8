# Installs a build tree into a fresh prefix and checks that the desktop finds the
# program there: launcher entry, AppStream metadata and every icon the launcher
# entry names, each where freedesktop.org desktops look for it.
#
#   cmake -DBUILD_DIR=<build tree> -DPREFIX=<scratch dir> -DDATADIR=<share>
#         [-DBINDIR=<bin> -DLIBEXECDIR=<libexec> -DMANDIR=<man> -DREQUIRE_PROGRAM=ON]
#         -P install_check.cmake
foreach(var IN ITEMS BUILD_DIR PREFIX DATADIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_check: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

set(share "${PREFIX}/${DATADIR}")
set(failures "")
macro(expect_file path)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    string(APPEND failures "  missing: ${path}\n")
  endif()
endmacro()

# The launcher entry: its name is the metadata's launchable, its Icon the icon's name.
file(GLOB metainfos RELATIVE "${share}/metainfo" "${share}/metainfo/*.metainfo.xml")
list(LENGTH metainfos count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one metainfo file in ${share}/metainfo, found: ${metainfos}")
endif()
file(READ "${share}/metainfo/${metainfos}" metainfo)
string(REGEX MATCH "<id>([^<]+)</id>" _ "${metainfo}")
set(id "${CMAKE_MATCH_1}")
if(NOT metainfos STREQUAL "${id}.metainfo.xml")
  string(APPEND failures "  metainfo file ${metainfos} is not named after its id ${id}\n")
endif()
string(REGEX MATCH "<launchable type=\"desktop-id\">([^<]+)</launchable>" _ "${metainfo}")
set(launchable "${CMAKE_MATCH_1}")
string(REGEX MATCH "<binary>([^<]+)</binary>" _ "${metainfo}")
set(binary "${CMAKE_MATCH_1}")

set(desktop "${share}/applications/${launchable}")
expect_file("${desktop}")
if(EXISTS "${desktop}")
  file(STRINGS "${desktop}" icon_line REGEX "^Icon=")
  file(STRINGS "${desktop}" exec_line REGEX "^Exec=")
  string(REGEX REPLACE "^Icon=" "" icon "${icon_line}")
  string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec_line}")
  if(NOT icon STREQUAL id)
    string(APPEND failures "  the launcher's Icon=${icon} is not the id ${id}\n")
  endif()
  if(NOT exec STREQUAL binary)
    string(APPEND failures "  the launcher runs ${exec}, the metadata provides ${binary}\n")
  endif()
endif()

foreach(size IN ITEMS 16 32 48 64 128 256)
  expect_file("${share}/icons/hicolor/${size}x${size}/apps/${id}.png")
endforeach()
expect_file("${share}/icons/hicolor/scalable/apps/${id}.svg")

if(REQUIRE_PROGRAM)
  expect_file("${PREFIX}/${BINDIR}/${binary}")
  # The picture loader's metafile helper, where the installed program looks for it.
  expect_file("${PREFIX}/${LIBEXECDIR}/tintwell/tintwell-metafile")
  expect_file("${PREFIX}/${MANDIR}/man1/${binary}.1.gz")
endif()

if(failures)
  message(FATAL_ERROR "installed tree under ${PREFIX} is incomplete:\n${failures}")
endif()
message(STATUS "install check: ${id} installs completely under ${PREFIX}")

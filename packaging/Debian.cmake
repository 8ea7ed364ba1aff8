# The Debian package, built by CPack from the install rules: scripts/package.sh
# configures with -DTINTWELL_PACKAGE=ON and runs cpack. Version, names and
# paths all come from the project; the run-time dependencies are computed from
# the binaries (dpkg-shlibdeps) plus what the program loads only at run time.
include(GNUInstallDirs)

set(TINTWELL_DEB_RELEASE 1 CACHE STRING "The Debian revision of the package")
set(TINTWELL_DEB_MAINTAINER "Tintwell developers <tintwell@users.noreply.github.com>"
    CACHE STRING "The package's maintainer, as Debian's Maintainer field writes it")

# What Debian asks of every package beside the program: the copyright file
# (its licence text taken from LICENSE) and the package's change log,
# compressed without a timestamp.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tintwell)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines)
set(TINTWELL_COPYRIGHT "")
set(TINTWELL_LICENSE_TEXT "")
foreach(line IN LISTS licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(TINTWELL_COPYRIGHT "${CMAKE_MATCH_1}")
  elseif(TINTWELL_COPYRIGHT)
    if(line STREQUAL "")
      string(APPEND TINTWELL_LICENSE_TEXT " .\n")
    else()
      string(APPEND TINTWELL_LICENSE_TEXT " ${line}\n")
    endif()
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" TINTWELL_LICENSE_TEXT "${TINTWELL_LICENSE_TEXT}")
string(REGEX REPLACE "\n$" "" TINTWELL_LICENSE_TEXT "${TINTWELL_LICENSE_TEXT}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
# A YYYY-MM-DD date at noon UTC as RFC 2822 writes it, which the change log wants: the day of the
# week comes from the days since 1970-01-01, a Thursday (counting years from March, so that a
# leap day is a year's last).
function(tintwell_rfc2822_date out iso)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-1][0-9])-([0-3][0-9])$")
    message(FATAL_ERROR "Not a YYYY-MM-DD date: ${iso}")
  endif()
  set(year ${CMAKE_MATCH_1})
  set(month ${CMAKE_MATCH_2})
  set(day ${CMAKE_MATCH_3})
  set(y ${year})
  if(month LESS_EQUAL 2)
    math(EXPR y "${year} - 1")
  endif()
  math(EXPR days "${y} * 365 + ${y} / 4 - ${y} / 100 + ${y} / 400")
  math(EXPR days "${days} + (153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1 - 719468")
  math(EXPR weekday "(${days} + 4) % 7")
  math(EXPR month_index "${month} - 1")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${month_index} month_name)
  set(${out} "${weekday_name}, ${day} ${month_name} ${year} 12:00:00 +0000" PARENT_SCOPE)
endfunction()
tintwell_rfc2822_date(TINTWELL_CHANGELOG_DATE ${TINTWELL_RELEASE_DATE})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog
               @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
                   COMMAND ${GZIP} -9n -c ${PROJECT_BINARY_DIR}/debian/changelog >
                           ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
                   DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog VERBATIM)
add_custom_target(tintwell_debian_changelog ALL
                  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright
              ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tintwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${TINTWELL_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TINTWELL_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TINTWELL_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # tintwell_<version>-<release>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "choose the colours of a web page")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tintwell sets the five colours a web page's BODY element can declare: the
background, the text, and the colours of unvisited, visited and active links.
Each colour is set channel by channel with a slider or a typed number, or all
at once in the colour chooser, while a preview shows sample words on the
background, optionally over a picture (BMP, ICO, EMF, WMF, JPEG, PNG, GIF,
WebP, TIFF or SVG).
.
Send copies an HTML BODY start tag or a CSS style block with the same colours
to the clipboard.")

# The libraries the binaries link, found by dpkg-shlibdeps; then what the
# program loads at run time: the window's and the metafiles' fonts, and Qt's
# plugins for the picture formats it reads through Qt (SVG, ICO, GIF) and
# for both display systems. Which package holds a plugin differs between
# releases (Debian 13 moved the SVG reader into qt6-svg-plugins, the X11
# platform into qt6-qpa-plugins), so each is looked up where this build runs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
set(runtime_packages fonts-ipafont-gothic fonts-urw-base35)
foreach(plugin imageformats/libqsvg.so imageformats/libqico.so imageformats/libqgif.so
               platforms/libqxcb.so platforms/libqwayland-generic.so
               wayland-shell-integration/libxdg-shell.so)
  execute_process(COMMAND dpkg-query -S ${qt_plugins}/${plugin} OUTPUT_VARIABLE owner
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    message(FATAL_ERROR "No installed package holds Qt's ${plugin}, which Tintwell loads at run "
                        "time: scripts/setup.sh package installs it.")
  endif()
  string(REGEX REPLACE "^([^:,]+).*" "\\1" owner "${owner}")
  list(APPEND runtime_packages ${owner})
endforeach()
list(REMOVE_DUPLICATES runtime_packages)
list(JOIN runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
message(STATUS "Run-time dependencies beside the linked libraries: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
# Qt's own dialog texts in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

include(CPack)

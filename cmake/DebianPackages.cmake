# Two Debian packages, one per install component, made by `cpack` in the build
# folder (included by cmake/Install.cmake):
#   banvero-tools (component tools): banvero-cli and banvero-board with their
#     man pages, bash completion and the systemd user units. Its dependencies
#     are computed from these programs alone, so it needs no Qt.
#   banvero (component editor): the editor, the Flash Sender, the plug-ins,
#     the catalogues and manual, and the desktop integration.
# Each carries /usr/share/doc/<package>/copyright (machine-readable) and
# changelog.gz, the files every Debian package must have; packaging/ holds them.
set(BANVERO_MAINTAINER "Banvero developers <dev@banvero.example.org>")
set(BANVERO_HOMEPAGE "https://banvero.example.org/")
set(banvero_packaging ${PROJECT_SOURCE_DIR}/packaging)

# The package's version is the changelog's newest entry: the two must agree,
# or the package would describe another release than the one it holds.
file(STRINGS ${banvero_packaging}/changelog banvero_changelog_top LIMIT_COUNT 1)
if(NOT banvero_changelog_top MATCHES "^banvero \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the first line is not a Debian changelog entry: ${banvero_changelog_top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog names version ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()

set(banvero_changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${banvero_changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${BANVERO_GZIP} -9 -n -c ${banvero_packaging}/changelog > ${banvero_changelog_gz}
  DEPENDS ${banvero_packaging}/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(banvero_changelog ALL DEPENDS ${banvero_changelog_gz})

set(BANVERO_DEB_COMPONENTS editor tools)
set(BANVERO_DEB_PACKAGES banvero banvero-tools)
foreach(component package IN ZIP_LISTS BANVERO_DEB_COMPONENTS BANVERO_DEB_PACKAGES)
  install(FILES ${banvero_packaging}/copyright ${banvero_changelog_gz}
    DESTINATION share/doc/${package} COMPONENT ${component})
  list(APPEND banvero_expected share/doc/${package}/copyright share/doc/${package}/changelog.gz)
endforeach()
# Where lintian reports a tag that does not apply, the package says why.
install(FILES ${banvero_packaging}/lintian/banvero DESTINATION share/lintian/overrides COMPONENT editor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME banvero)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Banvero developers")
set(CPACK_PACKAGE_CONTACT ${BANVERO_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${BANVERO_DEB_COMPONENTS})
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BANVERO_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${BANVERO_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SOURCE banvero)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from dpkg-shlibdeps, per package: each lists only what its own
# programs and plug-ins load (cmake/DebianDepends.cmake.in, run by cpack).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
configure_file(${CMAKE_CURRENT_LIST_DIR}/DebianDepends.cmake.in ${CMAKE_BINARY_DIR}/packaging/DebianDepends.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/DebianDepends.cmake)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
configure_file(${CMAKE_CURRENT_LIST_DIR}/DebianStrip.cmake.in ${CMAKE_BINARY_DIR}/packaging/DebianStrip.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/packaging/DebianStrip.cmake)

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME banvero-tools)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "command-line tools for running-text display boards
Banvero writes programs for small dot-matrix running-text boards and sends
them over serial lines, to one board or to a fleet of them.
.
This package holds the command-line tool banvero-cli (transfers, the
board's clock, flash modules, group transfers from a board list) and the
board simulator banvero-board, with their manual pages, bash completion and
systemd user units for scheduled group transfers. It needs no graphical
toolkit.")

set(CPACK_DEBIAN_EDITOR_PACKAGE_NAME banvero)
set(CPACK_DEBIAN_EDITOR_DESCRIPTION "editor for running-text display boards
Banvero writes programs for small dot-matrix running-text boards and sends
them over serial lines.
.
This package holds the editor, the Flash Sender (bv-flash) for string files
on flash modules, and the preview and spell-check plug-ins. The command-line
tool and the board simulator are in banvero-tools.")
set(CPACK_DEBIAN_EDITOR_PACKAGE_RECOMMENDS "hunspell-en-us | hunspell-dictionary, hunspell-ru, xdg-utils")
set(CPACK_DEBIAN_EDITOR_PACKAGE_SUGGESTS banvero-tools)
include(CPack)

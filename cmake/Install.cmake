# cmake --install: the whole suite in one program folder <prefix>/lib/banvero,
# as the build tree has it in <build>/bin (plug-ins, catalogues and the manual
# beside the executables), with links to the programs in <prefix>/bin, the
# desktop integration, man pages, shell completion and AppStream metadata
# under <prefix>/share. `cpack -G DEB` in the build folder packs the same tree.
# BANVERO_INSTALL_PROGRAM_DIR (lib/banvero) is set in the top CMakeLists.txt.

# The MIME type, desktop entry, icons and metadata bring their own rules.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../desktop ${CMAKE_BINARY_DIR}/desktop)

function(banvero_output_name target out)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Shared libraries of this project that an installed target links, so that
# they land beside it (the $ORIGIN run path finds them there).
function(banvero_collect_shared_libraries target out)
  set(found ${${out}})
  get_target_property(links ${target} LINK_LIBRARIES)
  if(links)
    foreach(link ${links})
      if(TARGET ${link} AND NOT link IN_LIST found)
        get_target_property(imported ${link} IMPORTED)
        get_target_property(type ${link} TYPE)
        if(NOT imported AND type STREQUAL "SHARED_LIBRARY")
          list(APPEND found ${link})
        endif()
        if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
          banvero_collect_shared_libraries(${link} found)
        endif()
      endif()
    endforeach()
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The programs users start, and the plug-ins loaded from the program folder.
set(banvero_programs Banvero bv-flash banvero-cli banvero-board)
set(banvero_plugins BV_Flash BV_Preview BV_Spell)
set(banvero_libraries)
foreach(target ${banvero_programs} ${banvero_plugins})
  banvero_collect_shared_libraries(${target} banvero_libraries)
endforeach()
if(banvero_libraries)
  list(REMOVE_ITEM banvero_libraries ${banvero_programs} ${banvero_plugins})
endif()

foreach(target ${banvero_programs} ${banvero_plugins} ${banvero_libraries})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "\$ORIGIN")
  install(TARGETS ${target}
    RUNTIME DESTINATION ${BANVERO_INSTALL_PROGRAM_DIR}
    LIBRARY DESTINATION ${BANVERO_INSTALL_PROGRAM_DIR})
endforeach()

# Built files of the program folder: message catalogues and the HTML manual.
foreach(folder locale manual)
  install(DIRECTORY ${BANVERO_PROGRAM_DIR}/${folder} DESTINATION ${BANVERO_INSTALL_PROGRAM_DIR})
endforeach()

# <prefix>/bin/<program> -> ../lib/banvero/<program>; the programs find their
# plug-ins through their real path, so the links may be started from anywhere.
foreach(target ${banvero_programs})
  banvero_output_name(${target} program)
  install(CODE "
    set(banvero_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${banvero_bin}\")
    file(REMOVE \"\${banvero_bin}/${program}\")
    file(CREATE_LINK \"../${BANVERO_INSTALL_PROGRAM_DIR}/${program}\" \"\${banvero_bin}/${program}\" SYMBOLIC)
    message(STATUS \"Link: \${banvero_bin}/${program}\")")
endforeach()

# Man pages, written as roff in man/, compressed as Debian ships them.
set(BANVERO_MAN_PAGES Banvero bv-flash banvero-cli banvero-board)
find_program(BANVERO_GZIP gzip REQUIRED)
set(banvero_man_files)
foreach(page ${BANVERO_MAN_PAGES})
  string(TOLOWER ${page} source)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${BANVERO_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/man/${source}.1 > ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${source}.1
    COMMENT "Compressing the man page ${page}(1)")
  list(APPEND banvero_man_files ${compressed})
endforeach()
add_custom_target(banvero_man ALL DEPENDS ${banvero_man_files})
install(FILES ${banvero_man_files} DESTINATION share/man/man1)

# Bash completion where bash-completion looks for it (its pkg-config file
# names the folder when it is installed), else its usual place.
set(BANVERO_COMPLETIONS banvero-cli banvero-board)
set(BANVERO_COMPLETION_DIR share/bash-completion/completions)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(BASH_COMPLETION QUIET bash-completion)
  if(BASH_COMPLETION_FOUND)
    pkg_get_variable(banvero_completions_dir bash-completion completionsdir DEFINE_VARIABLES prefix=/PREFIX)
    if(banvero_completions_dir MATCHES "^/PREFIX/(.+)$")
      set(BANVERO_COMPLETION_DIR ${CMAKE_MATCH_1})
    endif()
  endif()
endif()
foreach(completion ${BANVERO_COMPLETIONS})
  install(FILES ${PROJECT_SOURCE_DIR}/completion/${completion} DESTINATION ${BANVERO_COMPLETION_DIR})
endforeach()

# Scheduled group transfers on the system's timer service.
include(${PROJECT_SOURCE_DIR}/systemd/Units.cmake)

# For the installation test: what an install of this tree must contain.
set(banvero_expected share/mime/packages/banvero.xml)
foreach(target ${banvero_programs})
  banvero_output_name(${target} program)
  list(APPEND banvero_expected ${BANVERO_INSTALL_PROGRAM_DIR}/${program} bin/${program})
endforeach()
foreach(target ${banvero_plugins})
  list(APPEND banvero_expected "${BANVERO_INSTALL_PROGRAM_DIR}/$<TARGET_FILE_NAME:${target}>")
endforeach()
list(APPEND banvero_expected share/applications/banvero.desktop share/icons/hicolor/scalable/apps/banvero.svg
  share/metainfo/io.banvero.banvero.metainfo.xml)
foreach(page ${BANVERO_MAN_PAGES})
  list(APPEND banvero_expected share/man/man1/${page}.1.gz)
endforeach()
foreach(completion ${BANVERO_COMPLETIONS})
  list(APPEND banvero_expected ${BANVERO_COMPLETION_DIR}/${completion})
endforeach()
foreach(service ${BANVERO_SYSTEMD_SERVICES})
  list(APPEND banvero_expected ${BANVERO_SYSTEMD_USER_DIR}/${service})
endforeach()
list(APPEND banvero_expected ${BANVERO_INSTALL_PROGRAM_DIR}/banvero-alert)
foreach(timer ${BANVERO_SYSTEMD_TIMERS})
  list(APPEND banvero_expected ${BANVERO_SYSTEMD_USER_DIR}/${timer})
endforeach()
string(JOIN "\n" banvero_expected_lines ${banvero_expected})
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/install-expected.txt CONTENT "${banvero_expected_lines}\n")

# The Debian package: `cpack -G DEB` in the build folder. Its dependencies are
# computed from the installed programs and plug-ins by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME banvero)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Banvero developers")
set(CPACK_PACKAGE_CONTACT "Banvero developers <banvero@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor and tools for running-text display boards")
set(CPACK_PACKAGE_DESCRIPTION "Banvero writes programs for small dot-matrix running-text boards and sends
them over serial lines. The package holds the editor, the Flash Sender
(bv-flash), the command-line tool banvero-cli and the board simulator
banvero-board.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${BANVERO_PROGRAM_DIR})
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us | hunspell-dictionary, hunspell-ru")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

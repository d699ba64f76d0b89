# cmake --install: the whole suite in one program folder <prefix>/lib/banvero,
# as the build tree has it in <build>/bin (plug-ins beside the executables),
# with links to the programs in <prefix>/bin, the data the programs read
# (message catalogues, the HTML manual) under <prefix>/share/banvero and linked
# from the program folder, the desktop integration, man pages, shell completion
# and AppStream metadata under <prefix>/share.
# Every file belongs to one of two components, which cmake/DebianPackages.cmake
# turns into two Debian packages: "tools" (banvero-cli, banvero-board and what
# goes with them; no Qt) and "editor" (everything else).
# BANVERO_INSTALL_PROGRAM_DIR (lib/banvero) is set in the top CMakeLists.txt.
set(BANVERO_INSTALL_DATA_DIR share/banvero)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME editor)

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
set(banvero_tools banvero-cli banvero-board)
set(banvero_programs Banvero bv-flash ${banvero_tools})
set(banvero_plugins BV_Flash BV_Preview BV_Spell)

# banvero_component(TARGET OUT): the component a program or plug-in goes into.
function(banvero_component target out)
  if(target IN_LIST banvero_tools)
    set(${out} tools PARENT_SCOPE)
  else()
    set(${out} editor PARENT_SCOPE)
  endif()
endfunction()

# banvero_install_binaries(COMPONENT TARGET...): the targets and the shared
# libraries of this project that they link, into the program folder.
function(banvero_install_binaries component)
  set(libraries)
  foreach(target ${ARGN})
    banvero_collect_shared_libraries(${target} libraries)
  endforeach()
  set(built)
  foreach(target ${ARGN} ${libraries})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "\$ORIGIN")
    install(TARGETS ${target} COMPONENT ${component}
      RUNTIME DESTINATION ${BANVERO_INSTALL_PROGRAM_DIR}
      LIBRARY DESTINATION ${BANVERO_INSTALL_PROGRAM_DIR})
    list(APPEND built "$<TARGET_FILE:${target}>")
  endforeach()
  # The built files, from which the package's dependencies are computed.
  list(JOIN built "\n" lines)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/${component}-binaries.txt CONTENT "${lines}\n")
endfunction()
banvero_install_binaries(tools ${banvero_tools})
set(banvero_editor_binaries ${banvero_programs} ${banvero_plugins})
list(REMOVE_ITEM banvero_editor_binaries ${banvero_tools})
banvero_install_binaries(editor ${banvero_editor_binaries})

# Built data of the program folder (message catalogues, the HTML manual) under
# share/banvero, with a link from the program folder, where the programs look.
foreach(folder locale manual)
  install(DIRECTORY ${BANVERO_PROGRAM_DIR}/${folder} DESTINATION ${BANVERO_INSTALL_DATA_DIR})
  file(RELATIVE_PATH target /p/${BANVERO_INSTALL_PROGRAM_DIR} /p/${BANVERO_INSTALL_DATA_DIR}/${folder})
  install(CODE "
    set(banvero_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${BANVERO_INSTALL_PROGRAM_DIR}/${folder}\")
    file(REMOVE_RECURSE \"\${banvero_link}\")
    file(CREATE_LINK \"${target}\" \"\${banvero_link}\" SYMBOLIC)
    message(STATUS \"Link: \${banvero_link}\")")
endforeach()

# <prefix>/bin/<program> -> ../lib/banvero/<program>; the programs find their
# plug-ins through their real path, so the links may be started from anywhere.
foreach(target ${banvero_programs})
  banvero_output_name(${target} program)
  banvero_component(${target} component)
  install(CODE "
    set(banvero_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${banvero_bin}\")
    file(REMOVE \"\${banvero_bin}/${program}\")
    file(CREATE_LINK \"../${BANVERO_INSTALL_PROGRAM_DIR}/${program}\" \"\${banvero_bin}/${program}\" SYMBOLIC)
    message(STATUS \"Link: \${banvero_bin}/${program}\")" COMPONENT ${component})
endforeach()

# Man pages, written as roff in man/, compressed as Debian ships them (gzip -9n:
# no name or time stamp, so the same page gives the same bytes).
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
foreach(page ${BANVERO_MAN_PAGES})
  banvero_component(${page} component)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.1.gz DESTINATION share/man/man1 COMPONENT ${component})
endforeach()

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
  install(FILES ${PROJECT_SOURCE_DIR}/completion/${completion} DESTINATION ${BANVERO_COMPLETION_DIR} COMPONENT tools)
endforeach()

# Scheduled group transfers on the system's timer service: banvero-cli's.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME tools)
include(${PROJECT_SOURCE_DIR}/systemd/Units.cmake)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME editor)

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
foreach(folder locale manual)
  list(APPEND banvero_expected ${BANVERO_INSTALL_DATA_DIR}/${folder} ${BANVERO_INSTALL_PROGRAM_DIR}/${folder})
endforeach()

# The Debian packages, made by `cpack` in the build folder; their documents
# are installed (and expected) too.
include(${CMAKE_CURRENT_LIST_DIR}/DebianPackages.cmake)

string(JOIN "\n" banvero_expected_lines ${banvero_expected})
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/install-expected.txt CONTENT "${banvero_expected_lines}\n")

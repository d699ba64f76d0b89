# cmake --install: the whole suite in one program folder <prefix>/lib/banvero,
# as the build tree has it in <build>/bin (plug-ins, catalogues and the manual
# beside the executables), with links to the programs in <prefix>/bin and the
# desktop integration under <prefix>/share. Each part is installed when it is
# built in this tree, so the rules work while the suite is still growing.
set(BANVERO_INSTALL_PROGRAM_DIR lib/banvero)

# The MIME type, desktop entry and icons bring their own rules.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../desktop ${CMAKE_BINARY_DIR}/desktop)

# The programs users start, and the plug-ins (output names BV_*) loaded from the program folder.
set(BANVERO_INSTALLED_PROGRAMS Banvero bv-flash banvero-cli banvero-board)

function(banvero_output_name target out)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Product targets of the source tree; tests, benchmarks and fuzz targets stay out.
function(banvero_product_targets directory programs plugins)
  set(found_programs ${${programs}})
  set(found_plugins ${${plugins}})
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    banvero_output_name(${target} name)
    if(type STREQUAL "EXECUTABLE" AND name IN_LIST BANVERO_INSTALLED_PROGRAMS)
      list(APPEND found_programs ${target})
    elseif(type MATCHES "^(MODULE|SHARED)_LIBRARY$" AND name MATCHES "^BV_")
      list(APPEND found_plugins ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${subdirectory})
    if(NOT relative MATCHES "^(tests|bench|fuzz)(/|$)")
      banvero_product_targets(${subdirectory} found_programs found_plugins)
    endif()
  endforeach()
  set(${programs} ${found_programs} PARENT_SCOPE)
  set(${plugins} ${found_plugins} PARENT_SCOPE)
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

set(banvero_programs)
set(banvero_plugins)
banvero_product_targets(${PROJECT_SOURCE_DIR} banvero_programs banvero_plugins)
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
foreach(folder locale manual help)
  install(DIRECTORY ${BANVERO_PROGRAM_DIR}/${folder} DESTINATION ${BANVERO_INSTALL_PROGRAM_DIR} OPTIONAL)
endforeach()
install(CODE "
  file(GLOB banvero_pages \"${BANVERO_PROGRAM_DIR}/*.html\")
  if(banvero_pages)
    file(INSTALL \${banvero_pages} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${BANVERO_INSTALL_PROGRAM_DIR}\")
  endif()")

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

# For the installation test: what an install of this tree must contain.
set(banvero_expected share/mime/packages/banvero.xml)
foreach(target ${banvero_programs})
  banvero_output_name(${target} program)
  list(APPEND banvero_expected ${BANVERO_INSTALL_PROGRAM_DIR}/${program} bin/${program})
endforeach()
foreach(target ${banvero_plugins})
  list(APPEND banvero_expected "${BANVERO_INSTALL_PROGRAM_DIR}/$<TARGET_FILE_NAME:${target}>")
endforeach()
if(TARGET Banvero)
  list(APPEND banvero_expected share/applications/banvero.desktop share/icons/hicolor/scalable/apps/banvero.svg)
endif()
string(JOIN "\n" banvero_expected_lines ${banvero_expected})
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/install-expected.txt CONTENT "${banvero_expected_lines}\n")

# cmake --install: the whole suite in one program folder <prefix>/lib/banvero,
# as the build tree has it in <build>/bin (plug-ins, catalogues and the manual
# beside the executables), with links to the programs in <prefix>/bin and the
# desktop integration under <prefix>/share. Each part is installed when it is
# built in this tree, so the rules work while the suite is still growing.
set(BANVERO_INSTALL_PROGRAM_DIR lib/banvero)

# The MIME type, desktop entry and icons bring their own rules.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/../desktop ${CMAKE_BINARY_DIR}/desktop)

set(banvero_programs Banvero bv-flash banvero-cli banvero-board)
set(banvero_plugins BV_Flash BV_Preview BV_Spell BV_Font)

# Shared libraries of this project that an installed target links, so that
# they land beside it (their $ORIGIN run path finds them there).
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

set(banvero_installed)
foreach(target ${banvero_programs} ${banvero_plugins})
  if(TARGET ${target})
    list(APPEND banvero_installed ${target})
  endif()
endforeach()
set(banvero_libraries)
foreach(target ${banvero_installed})
  banvero_collect_shared_libraries(${target} banvero_libraries)
endforeach()
list(REMOVE_ITEM banvero_libraries ${banvero_installed})

foreach(target ${banvero_installed} ${banvero_libraries})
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
foreach(program ${banvero_programs})
  if(TARGET ${program})
    install(CODE "
      set(banvero_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
      file(MAKE_DIRECTORY \"\${banvero_bin}\")
      file(REMOVE \"\${banvero_bin}/${program}\")
      file(CREATE_LINK \"../${BANVERO_INSTALL_PROGRAM_DIR}/${program}\" \"\${banvero_bin}/${program}\" SYMBOLIC)
      message(STATUS \"Link: \${banvero_bin}/${program}\")")
  endif()
endforeach()

# What both Windows projects (cross: the Qt-free programs; qt: the programs on
# our own Qt) set up alike: the variables the suite's build hands them, the
# language level, the compiler's options and definitions, and the suite's
# root as the folders' source root. Included right after project().

# banvero_windows_require(VAR...): stops when the suite's build did not set one.
function(banvero_windows_require)
  foreach(required IN LISTS ARGN)
    if(NOT ${required})
      message(FATAL_ERROR "${required} is not set")
    endif()
  endforeach()
endfunction()

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# The subsystem folders include their sources from the suite's root, as in the
# Linux build.
set(PROJECT_SOURCE_DIR ${BANVERO_SOURCE_DIR})

# GCC 12's libstdc++ for mingw-w64 warns falsely about overlapping copies in
# inlined std::string concatenation (GCC bug 105651); the host build does not.
add_compile_options(-Wall -Wextra -Wno-restrict)
include(${BANVERO_SOURCE_DIR}/cmake/Hardening.cmake)
add_compile_definitions(
  BANVERO_VERSION="${PROJECT_VERSION}"
  WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601
  # access() ignores X_OK, as it does for folders on Linux.
  __USE_MINGW_ACCESS)

# banvero_windows_header_library(TARGET FOLDER): a header-only library of the
# host as an imported target, seen through a folder that holds nothing else
# (so the host's other headers stay out of the Windows build).
set(banvero_host_headers ${CMAKE_CURRENT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${banvero_host_headers})
function(banvero_windows_header_library target folder)
  get_filename_component(name ${folder} NAME)
  file(CREATE_LINK ${folder} ${banvero_host_headers}/${name} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED)
  target_include_directories(${target} SYSTEM INTERFACE ${banvero_host_headers})
endfunction()

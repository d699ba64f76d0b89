# The hardening a Debian package build applies, for every build of ours whose
# toolchain offers it: stack protector, stack clash and control-flow
# protection, checked buffer functions in optimised builds, and (for ELF) a
# read-only relocation table bound at start. Each flag is tried first, so a
# compiler or linker without it builds as before. Shared by the Linux build and
# the mingw-w64 cross projects; include it after project().
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

# The C and C++ compiles only: the resource compiler of the Windows projects
# takes no compiler options.
set(banvero_hardening_languages "$<COMPILE_LANGUAGE:C,CXX>")

function(banvero_hardening_compile_flag flag)
  string(MAKE_C_IDENTIFIER "BANVERO_HARDEN${flag}" result)
  check_cxx_compiler_flag(${flag} ${result})
  if(${result})
    add_compile_options("$<${banvero_hardening_languages}:${flag}>")
    # mingw-w64 takes the stack protector's library from the same flag at link time.
    add_link_options(${flag})
  endif()
endfunction()

function(banvero_hardening_link_flag flag)
  string(MAKE_C_IDENTIFIER "BANVERO_HARDEN${flag}" result)
  check_linker_flag(CXX ${flag} ${result})
  if(${result})
    add_link_options(${flag})
  endif()
endfunction()

set(banvero_hardening_flags -fstack-protector-strong -fcf-protection)
# mingw-w64's GCC 12 stops with an internal error (SEH unwind) on functions
# with large frames under stack clash protection; Windows probes each stack
# page through __chkstk anyway.
if(NOT WIN32)
  list(APPEND banvero_hardening_flags -fstack-clash-protection)
endif()
foreach(flag IN LISTS banvero_hardening_flags)
  banvero_hardening_compile_flag(${flag})
endforeach()

# Checked buffer functions need optimisation, and the sanitizer builds check
# buffers themselves (and would warn about the redefinition).
if(NOT BANVERO_SANITIZE AND NOT BANVERO_FUZZ)
  set(CMAKE_REQUIRED_FLAGS "-O2 -D_FORTIFY_SOURCE=2 -fstack-protector-strong")
  check_cxx_source_compiles([[
    #include <cstdio>
    #include <cstring>
    int main(int argc, char** argv) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "%d", argc);
      std::memcpy(buffer, argv[0], std::strlen(argv[0]) % sizeof buffer);
      return buffer[0];
    }]] BANVERO_HARDEN_FORTIFY_SOURCE)
  unset(CMAKE_REQUIRED_FLAGS)
  if(BANVERO_HARDEN_FORTIFY_SOURCE)
    add_compile_options("$<$<AND:${banvero_hardening_languages},$<NOT:$<CONFIG:Debug>>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
endif()

# Relocations read-only after start, every symbol bound at start: ELF only.
if(NOT WIN32)
  foreach(flag -Wl,-z,relro -Wl,-z,now)
    banvero_hardening_link_flag(${flag})
  endforeach()
endif()

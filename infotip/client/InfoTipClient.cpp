// bv-infotip-client: a small COM client that drives BV_InfoTip.dll the way the
// shell does, for the tests under Wine. Output is UTF-8, one item per line.
#include <windows.h>
#include <objbase.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "ClientCommands.h"

using namespace banvero::infotip::client;

namespace {

int Usage() {
  std::fputs(
      "usage: bv-infotip-client tip FILE | tip-locked FILE | shell-tip FILE | exists FILE | typelib |"
      " checks DLL FILE\n",
      stderr);
  return 64;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  _setmode(_fileno(stdout), _O_BINARY);  // lines end in LF only, as on Linux
  const std::wstring command = argv[1];
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    std::fputs("CoInitializeEx failed\n", stderr);
    return 1;
  }
  int status = 64;
  if (command == L"tip" && argc == 3)
    status = PrintTip(argv[2], false);
  else if (command == L"tip-locked" && argc == 3)
    status = PrintTip(argv[2], true);
  else if (command == L"shell-tip" && argc == 3)
    status = PrintShellTip(argv[2]);
  else if (command == L"exists" && argc == 3)
    status = GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES ? 1 : 0;
  else if (command == L"typelib" && argc == 2)
    status = PrintTypeLibrary();
  else if (command == L"checks" && argc == 4)
    status = RunContractChecks(argv[2], argv[3]);
  else
    Usage();
  CoUninitialize();
  return status;
}

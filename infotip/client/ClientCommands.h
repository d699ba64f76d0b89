#pragma once
// The commands of bv-infotip-client; each returns the process exit code.
#include <string>

namespace banvero::infotip::client {

// Creates the object by its ProgID, loads FILE and prints the tip.
// With `holdLocked` the file is first opened without sharing, as another
// program holding it locked would.
int PrintTip(const std::wstring& file, bool holdLocked);

// Asks the shell folder of FILE's folder for IQueryInfo on FILE and prints the tip.
int PrintShellTip(const std::wstring& file);

// Prints the registered type library, its interface and class with their help strings.
int PrintTypeLibrary();

// Checks the object's and the DLL's COM contract; prints one line per check.
int RunContractChecks(const std::wstring& dllPath, const std::wstring& tipFile);

}  // namespace banvero::infotip::client

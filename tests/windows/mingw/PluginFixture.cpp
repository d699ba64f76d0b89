// A stand-in plug-in DLL for plugin-load-check, built in variants:
//   FIXTURE_VERSION    what QueryVersion answers (none when undefined)
//   FIXTURE_ENTRIES    the start and stop entries it exports ("Flash", "Preview")
//   FIXTURE_HELPER     it imports a function from fixture-helper.dll
// A start records itself in the process environment, which outlives the DLL.
#include <windows.h>

#include <cstdint>

#define FIXTURE_EXPORT extern "C" __declspec(dllexport)

#ifdef FIXTURE_HELPER
extern "C" __declspec(dllimport) int FixtureHelperAnswer();
FIXTURE_EXPORT int FixtureAnswer() { return FixtureHelperAnswer(); }
#endif

#ifdef FIXTURE_VERSION
FIXTURE_EXPORT std::uint32_t QueryVersion() { return FIXTURE_VERSION; }
#endif

#ifdef FIXTURE_FLASH_ENTRIES
FIXTURE_EXPORT std::int32_t StartFlash(void*, void*, const char*) {
  ::SetEnvironmentVariableW(L"BANVERO_FIXTURE_STARTED", L"StartFlash");
  return 1;
}
FIXTURE_EXPORT std::int32_t StopFlash() { return 0; }
#endif

#ifdef FIXTURE_PREVIEW_ENTRIES
FIXTURE_EXPORT std::int32_t StartPreview(void*, void*, void*) {
  ::SetEnvironmentVariableW(L"BANVERO_FIXTURE_STARTED", L"StartPreview");
  return 1;
}
FIXTURE_EXPORT std::int32_t StopPreview() { return 0; }
#endif

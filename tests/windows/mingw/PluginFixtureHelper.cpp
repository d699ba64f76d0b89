// The DLL a fixture plug-in depends on: found beside the plug-in, never in
// the working folder.
extern "C" __declspec(dllexport) int FixtureHelperAnswer() { return 42; }

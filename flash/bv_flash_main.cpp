// bv-flash: the Flash Sender stand-alone, through the plug-in's Run entry.
extern "C" void Run(void* window, void* instance, const char* commandLine, int show);

int main() {
  Run(nullptr, nullptr, "", 0);
  return 0;
}

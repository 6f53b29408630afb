// Entry point: prepare the per-user data, register what the page can reach, open the window.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/host.h"

int main(int argc, char** argv) {
  talvex::app::Options options;
#ifdef TALVEX_SYSTEM_PACKAGE
  options.system_package = true;
#endif
#ifdef TALVEX_AUTOMATION
  // Test builds only: let WebDriver drive the window. Release builds read no arguments.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
  }
#else
  (void)argc;
  (void)argv;
#endif
  return talvex::app::run(options);
}

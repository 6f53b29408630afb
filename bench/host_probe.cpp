// The real host, exiting at the page's first bridge call after printing the time.
#include "app/host.h"
#include "probe.h"

int main() {
  talvex::app::Options options;
  options.on_first_message = [] { talvex::bench::report_and_exit(); };
  return talvex::app::run(options);
}

#include "platform/output.h"
#include "tool/listing.h"

#ifdef __MINGW32__
// MinGW's start-up expands wildcard arguments only when asked; a pattern that matches nothing
// is passed on as written.
extern "C" {
int _dowildcard = -1;
}
#endif

int main(int argc, char** argv) {
  platform_start();
  const int status = listing_run(argc, argv);
  platform_flush();
  return status;
}

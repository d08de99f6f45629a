#include "platform/output.h"
#include "tool/listing.h"

int main(int argc, char** argv) {
  const int status = listing_run(argc, argv);
  platform_flush();
  return status;
}

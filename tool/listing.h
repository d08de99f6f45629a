// The listing driver: each named file's name, then one right-aligned line per field it sets.
#ifndef VORAHEAD_TOOL_LISTING_H
#define VORAHEAD_TOOL_LISTING_H

// Runs the whole listing for argv[1..argc-1]; returns the exit status.
int listing_run(int argc, char** argv);

#endif

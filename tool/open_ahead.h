// Opening on a thread of its own: the files named on the command line are opened, in their
// order, a few ahead of the one the listing reads, and closed once it is done with them. On a
// listing of many small files, opening and closing cost more than reading and scanning; on this
// thread they overlap with both. The bytes are read where they are scanned, so they never pass
// from one processor's cache to another's.
//
// Only one open-ahead runs in a program.
#ifndef VORAHEAD_TOOL_OPEN_AHEAD_H
#define VORAHEAD_TOOL_OPEN_AHEAD_H

#include "platform/file.h"

// Starts the opening thread on the `count` names; false if no thread could be started.
bool open_ahead_start(int count, char* const* names);
// The next file, in the order of the names, once the thread has tried to open it: null if it
// could not be opened.
PlatformFile* open_ahead_next();
// The listing is done with the file open_ahead_next gave (or with its name, if it gave null);
// the thread closes it.
void open_ahead_release();
// Waits for the thread to end, once every file has been given back.
void open_ahead_finish();

#endif

// Opening on a thread of its own: the files named on the command line are opened and read for
// the first time, in their order, a few ahead of the one the listing scans, and closed once it
// is done with them. On a listing of many small files, opening, reading and closing cost more
// than scanning; on this thread they overlap with it. Where the listing falls behind, the
// thread reads and scans some files itself. The rest of a larger file is read where
// it is scanned: reading all of it here would pass every block from one processor's cache to
// another's, and that made one large file two to three times slower when the two threads ran
// on processors far apart.
//
// Only one open-ahead runs at a time in a program.
#ifndef VORAHEAD_TOOL_OPEN_AHEAD_H
#define VORAHEAD_TOOL_OPEN_AHEAD_H

#include "header/header.h"
#include "platform/file.h"

// A file as the thread opened it, and the bytes of its first read (see the module's
// header_read_open_file); or, where the thread has read it too, its fields.
struct OpenedFile {
  PlatformFile* file;  // null where `store` holds the fields
  const unsigned char* first;
  int first_length;  // 0 if the first read found the end of the file or failed
  const HeaderStore* store;
};

// How the listing reads an opened file into a store; the thread reads with it too.
using ReadOpened = void (*)(HeaderStore& store, const OpenedFile& file);

// Starts the opening thread on the `count` names; false if no thread could be started.
bool open_ahead_start(int count, char* const* names, ReadOpened read);
// The next file, in the order of the names, once the thread has tried to open it: null if it
// could not be opened.
const OpenedFile* open_ahead_next();
// The listing is done with the file open_ahead_next gave (or with its name, if it gave null);
// the thread closes it.
void open_ahead_release();
// Waits for the thread to end, once every file has been given back.
void open_ahead_finish();

#endif

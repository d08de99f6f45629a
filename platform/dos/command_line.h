// The argument vector made from a DOS command tail: blanks (space, tab) separate arguments,
// double quotes group blanks into one argument and are dropped, and an argument holding "*" or
// "?" gives way to the names of the files that match it, behind the pattern's drive and
// directory part as written. A pattern that matches nothing stays as it was written. Nothing
// here calls DOS; the caller hands in the file search, so the rules also run on other hosts.
#ifndef VORAHEAD_PLATFORM_DOS_COMMAND_LINE_H
#define VORAHEAD_PLATFORM_DOS_COMMAND_LINE_H

// Room for the vector and its strings. A command tail holds at most 126 characters, so only
// wildcard expansion can fill them; names that no longer fit are left out.
constexpr int ARGUMENT_MAX = 1024;
constexpr int NAME_POOL_SIZE = 16 * 1024;
// A found name: eight characters, a dot and three, as DOS reports it.
constexpr int FOUND_NAME_MAX = 12;

// The file search: the first call for a pattern has `first` set, the next ones not, and the
// search is over when it returns false. Each true return leaves one NUL-terminated name.
using FindFile = bool (*)(const char* pattern, bool first, char (&name)[FOUND_NAME_MAX + 1]);

struct ArgumentVector {
  char* vector[ARGUMENT_MAX + 2];  // program name, arguments, null pointer
  int count;                       // argc: the program name and the arguments
  char pool[NAME_POOL_SIZE];       // the arguments' bytes
  int pool_used;
};

// Fills `args` with the program name and the arguments of tail[0..length), which ends early at
// a CR, and a null pointer after them. Returns the count.
int command_line_build(ArgumentVector& args, char* program, const char* tail, int length,
                       FindFile find);

#endif

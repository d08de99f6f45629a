// The argument vector of a DOS program, made from the command tail in the program segment
// prefix: blanks separate arguments, double quotes group blanks into one (the quotes
// themselves are dropped), and an argument holding "*" or "?" is replaced by the names of the
// files that match it, found through DOS find-first/find-next (4Eh, 4Fh) and sorted by their
// bytes. A pattern that matches nothing is kept as it was written. The matched names are as
// DOS reports them (upper case), behind the drive and directory part of the pattern as typed.
#include "platform/dos/dos.h"

namespace {

// Room for the vector and its strings. The command tail holds at most 126 characters, so only
// wildcard expansion can fill them; names that no longer fit are left out.
constexpr int ARGUMENT_MAX = 1024;
constexpr int NAME_POOL_SIZE = 16 * 1024;

// The disk transfer area find-first and find-next fill: the name is at FIND_NAME, up to 12
// characters and a NUL.
constexpr int FIND_AREA_SIZE = 43;
constexpr int FIND_NAME = 0x1E;
// Normal files only (read-only and archived ones included); no directories, hidden or system
// files, no volume label.
constexpr unsigned FIND_ATTRIBUTES = 0;

// The Shift-JIS lead bytes DOS accepts in file names; the byte after one is never a path
// separator, even when it is 5Ch ("\").
bool name_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

char* vector[ARGUMENT_MAX + 2];  // program name, arguments, null pointer
int vector_used;
char pool[NAME_POOL_SIZE];
int pool_used;
char find_area[FIND_AREA_SIZE];
char program_name[PSP_COMMAND_TAIL_MAX + 1];

// Adds prefix[0..prefix_length) followed by the NUL-terminated name; false if it does not fit.
bool add_argument(const char* prefix, int prefix_length, const char* name) {
  int name_length = 0;
  while (name[name_length] != '\0') ++name_length;
  const int size = prefix_length + name_length + 1;
  if (vector_used == ARGUMENT_MAX + 1 || size > NAME_POOL_SIZE - pool_used) return false;
  char* at = pool + pool_used;
  for (int i = 0; i < prefix_length; ++i) at[i] = prefix[i];
  for (int i = 0; i <= name_length; ++i) at[prefix_length + i] = name[i];
  pool_used += size;
  vector[vector_used++] = at;
  return true;
}

bool has_wildcard(const char* s) {
  for (; *s != '\0'; ++s)
    if (*s == '*' || *s == '?') return true;
  return false;
}

// The length of the drive and directory part: up to the last "\", "/" or ":".
int directory_length(const char* s) {
  int length = 0;
  for (int i = 0; s[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (name_lead_byte(c) && s[i + 1] != '\0') {
      ++i;
    } else if (c == '\\' || c == '/' || c == ':') {
      length = i + 1;
    }
  }
  return length;
}

bool bytes_before(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x != y) return x < y;
    if (x == '\0') return false;
  }
}

void sort_vector(int first, int end) {
  for (int i = first + 1; i < end; ++i) {
    char* name = vector[i];
    int j = i;
    for (; j > first && bytes_before(name, vector[j - 1]); --j) vector[j] = vector[j - 1];
    vector[j] = name;
  }
}

// Adds the names matching the pattern; false if nothing matched.
bool expand(const char* pattern) {
  DosCall dta{dos_function(DOS_SET_DTA), 0, 0, dos_offset(find_area)};
  dos_call(dta);
  const int prefix_length = directory_length(pattern);
  const int first = vector_used;
  DosCall find{dos_function(DOS_FIND_FIRST), 0, FIND_ATTRIBUTES, dos_offset(pattern)};
  for (bool found = dos_call(find); found; found = dos_call(find)) {
    if (!add_argument(pattern, prefix_length, find_area + FIND_NAME)) break;
    find = DosCall{dos_function(DOS_FIND_NEXT), 0, 0, 0};
  }
  sort_vector(first, vector_used);
  return vector_used > first;
}

// The program's own path, which DOS 3 and later place after the environment's strings.
void load_program_name() {
  const unsigned env = dos_far_byte(dos_psp_segment, PSP_ENVIRONMENT_SEGMENT) |
                       (dos_far_byte(dos_psp_segment, PSP_ENVIRONMENT_SEGMENT + 1) << 8);
  if (env == 0) return;
  // Strings end at an empty one; the walk stays within the environment's 32 KiB limit.
  unsigned at = 0;
  while (at < 0x8000 && dos_far_byte(env, at) != 0) {
    while (at < 0x8000 && dos_far_byte(env, at) != 0) ++at;
    ++at;
  }
  if (at >= 0x8000) return;
  ++at;  // the empty string
  // A count of the strings that follow, 1 from DOS 3 on.
  if (dos_far_byte(env, at) == 0 && dos_far_byte(env, at + 1) == 0) return;
  at += 2;
  for (int i = 0; i < PSP_COMMAND_TAIL_MAX; ++i) {
    program_name[i] = static_cast<char>(dos_far_byte(env, at + i));
    if (program_name[i] == '\0') break;
  }
}

}  // namespace

extern "C" {

char** dos_argv;

// Builds the vector from the command tail; returns argc and leaves the vector in dos_argv.
int dos_arguments() {
  load_program_name();
  vector[vector_used++] = program_name;

  char tail[PSP_COMMAND_TAIL_MAX + 1];
  int length = dos_far_byte(dos_psp_segment, PSP_COMMAND_TAIL);
  if (length > PSP_COMMAND_TAIL_MAX - 1) length = PSP_COMMAND_TAIL_MAX - 1;
  for (int i = 0; i < length; ++i)
    tail[i] = static_cast<char>(dos_far_byte(dos_psp_segment, PSP_COMMAND_TAIL + 1 + i));

  char word[PSP_COMMAND_TAIL_MAX + 1];
  int at = 0;
  for (;;) {
    while (at < length && (tail[at] == ' ' || tail[at] == '\t')) ++at;
    if (at >= length || tail[at] == '\r') break;
    int n = 0;
    bool quoted = false;
    for (; at < length && tail[at] != '\r'; ++at) {
      const char c = tail[at];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && (c == ' ' || c == '\t')) {
        break;
      } else {
        word[n++] = c;
      }
    }
    word[n] = '\0';
    if (!(has_wildcard(word) && expand(word)) && !add_argument("", 0, word)) break;
  }
  vector[vector_used] = nullptr;
  dos_argv = vector;
  return vector_used;
}
}

#include "platform/dos/command_line.h"

namespace {

// The longest argument: a command tail holds at most 126 characters.
constexpr int WORD_MAX = 127;

// The Shift-JIS lead bytes DOS accepts in file names; the byte after one is never a path
// separator, even when it is 5Ch ("\").
bool name_lead_byte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Adds prefix[0..prefix_length) followed by the NUL-terminated name; false if it does not fit.
bool add_argument(ArgumentVector& args, const char* prefix, int prefix_length, const char* name) {
  int name_length = 0;
  while (name[name_length] != '\0') ++name_length;
  const int size = prefix_length + name_length + 1;
  if (args.count == ARGUMENT_MAX + 1 || size > NAME_POOL_SIZE - args.pool_used) return false;
  char* at = args.pool + args.pool_used;
  for (int i = 0; i < prefix_length; ++i) at[i] = prefix[i];
  for (int i = 0; i <= name_length; ++i) at[prefix_length + i] = name[i];
  args.pool_used += size;
  args.vector[args.count++] = at;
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

// Adds the names matching the pattern; false if nothing matched. Sets `full` when a name did not
// fit.
bool expand(ArgumentVector& args, const char* pattern, FindFile find, bool& full) {
  const int prefix_length = directory_length(pattern);
  char name[FOUND_NAME_MAX + 1];
  bool matched = false;
  for (bool first = true; find(pattern, first, name); first = false) {
    matched = true;
    if (!add_argument(args, pattern, prefix_length, name)) {
      full = true;
      break;
    }
  }
  return matched;
}

}  // namespace

int command_line_build(ArgumentVector& args, char* program, const char* tail, int length,
                       FindFile find) {
  args.count = 0;
  args.pool_used = 0;
  args.vector[args.count++] = program;

  char word[WORD_MAX + 1];
  int at = 0;
  bool full = false;  // once something is left out, so is everything after it
  while (!full) {
    while (at < length && blank(tail[at])) ++at;
    if (at >= length || tail[at] == '\r') break;
    int n = 0;
    bool quoted = false;
    for (; at < length && tail[at] != '\r'; ++at) {
      const char c = tail[at];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && blank(c)) {
        break;
      } else if (n < WORD_MAX) {
        word[n++] = c;
      }
    }
    word[n] = '\0';
    if (has_wildcard(word) && expand(args, word, find, full)) continue;
    full = !add_argument(args, "", 0, word);
  }
  args.vector[args.count] = nullptr;
  return args.count;
}

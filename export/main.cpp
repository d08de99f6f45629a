// vorahead-export: the header fields of many Vora data files as one UTF-8 catalogue in JSON
// Lines, CSV or TSV. This file holds the command line; the work is in names (what to read),
// file_reader (reading one file), record (the formats) and pipeline (threads and the writer).
#include <getopt.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef VORAHEAD_HAVE_ARCHIVES
#include "export/archive_reader.h"
#endif
#include "export/names.h"
#include "export/pipeline.h"
#include "platform/export_seam.h"

namespace vorahead_export {

namespace {

// --jobs takes 1 to this many threads.
constexpr long JOBS_MAX = 1024;

// Exit statuses.
constexpr int STATUS_OK = 0;
constexpr int STATUS_SOME_FAILED = 1;
constexpr int STATUS_USAGE = 2;

const char* const HELP_TEXT =
    "Usage: vorahead-export [OPTION]... PATH...\n"
    "Write the header fields of Vora data files as UTF-8 JSON Lines, CSV or TSV.\n"
    "\n"
    "  -f, --format=FORMAT    jsonl (the default), csv or tsv\n"
    "      --bom              begin the output with a UTF-8 byte-order mark\n"
    "  -r, --recursive        walk each folder PATH\n"
    "      --include=GLOB     read only files met in a walk whose name matches GLOB\n"
    "                         (letters compared without case); may be repeated\n"
    "      --files0-from=FILE also read the NUL-separated names in FILE (- for standard input)\n"
    "  -a, --archives         read the members of zip, lzh, tar, 7z and other archives\n"
    "  -j, --jobs=N           read on N threads (default: the number of processors)\n"
    "      --progress         show progress on standard error even when it is no terminal\n"
    "      --no-progress      never show progress\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "A PATH of - is a file called -. Exit status: 0 if every file was read, 1 if some could\n"
    "not be or the output could not be written, 2 for a wrong command line.\n";

// Values start above any char, so a long-only option cannot be mistaken for a short letter, or for
// the ':' and '?' that getopt_long returns.
enum LongOnly {
  OPTION_BOM = 256,
  OPTION_INCLUDE,
  OPTION_FILES0_FROM,
  OPTION_PROGRESS,
  OPTION_NO_PROGRESS,
  OPTION_VERSION
};

// With a null flag field getopt_long returns the row's last field, so --format and -f reach the
// same case in run. The all-null row ends the table.
const option LONG_OPTIONS[] = {
    {"format", required_argument, nullptr, 'f'},
    {"bom", no_argument, nullptr, OPTION_BOM},
    {"recursive", no_argument, nullptr, 'r'},
    {"include", required_argument, nullptr, OPTION_INCLUDE},
    {"files0-from", required_argument, nullptr, OPTION_FILES0_FROM},
    {"archives", no_argument, nullptr, 'a'},
    {"jobs", required_argument, nullptr, 'j'},
    {"progress", no_argument, nullptr, OPTION_PROGRESS},
    {"no-progress", no_argument, nullptr, OPTION_NO_PROGRESS},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {nullptr, 0, nullptr, 0},
};

void say(const std::string& text) { write_err(text.data(), text.size()); }

// Gives back the status, so that run can report and leave in one statement. run calls it only
// before Output exists, so a wrong command line gets no header row.
int usage_error(const std::string& message) {
  say("vorahead-export: " + message + "\nTry 'vorahead-export --help' for more information.\n");
  return STATUS_USAGE;
}

// The option as the user wrote it, for a message about it: a long one from its word (without
// what follows an '='), a short one from the letter getopt_long found.
std::string option_text(char** argv, int index, int short_option) {
  const std::string word = index > 0 ? argv[index - 1] : "";
  // Without an '=' find gives npos and substr keeps the whole word; --colour=red becomes --colour.
  if (word.compare(0, 2, "--") == 0) return word.substr(0, word.find('='));
  return std::string("-") + static_cast<char>(short_option);
}

// Leaves format as it was on false. Names are matched whole and by case, so CSV is refused.
bool parse_format(const std::string& text, Format& format) {
  if (text == "jsonl") {
    format = Format::JSONL;
  } else if (text == "csv") {
    format = Format::CSV;
  } else if (text == "tsv") {
    format = Format::TSV;
  } else {
    return false;
  }
  return true;
}

// Leaves jobs alone on false. Text with no digits leaves end at text, and 8x leaves it at the x,
// so both are refused. A number too big for a long comes back as LONG_MAX, which the range test
// refuses, so errno need not be looked at; what passes fits an int.
bool parse_jobs(const char* text, int& jobs) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1 || value > JOBS_MAX) return false;
  jobs = static_cast<int>(value);
  return true;
}

int run(int argc, char** argv) {
  // NameSource and the readers keep a reference to this, so it must outlive run_jobs, and nothing
  // changes it once the options are parsed.
  Settings settings;
  std::string list;
  bool bom = false;
  int jobs = processor_count();
  int progress = -1;  // -1: when standard error is a terminal
  opterr = 0;         // the messages below name the program, not argv[0]
  for (;;) {
    // The leading ':' makes a missing argument come back as ':' instead of '?', so that it gets a
    // message of its own.
    const int c = getopt_long(argc, argv, ":f:rj:ah", LONG_OPTIONS, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'f':
        if (!parse_format(optarg, settings.format)) {
          return usage_error("unknown format '" + std::string(optarg) + "' (jsonl, csv or tsv)");
        }
        break;
      case 'r':
        settings.recursive = true;
        break;
      case 'j':
        if (!parse_jobs(optarg, jobs)) {
          return usage_error("invalid number of jobs '" + std::string(optarg) + "' (1 to " +
                             std::to_string(JOBS_MAX) + ")");
        }
        break;
      case 'a':
#ifdef VORAHEAD_HAVE_ARCHIVES
      {
        std::string error;
        // Loading here lets a failure end the run before any output, and archives is set only once
        // the load has succeeded.
        if (!archive_reader_load(error)) return usage_error("--archives: " + error);
        settings.archives = true;
        break;
      }
#else
        return usage_error("--archives: this build cannot read archives (no libarchive)");
#endif
      case 'h':
        // Returns at once, so options after --help are not looked at, while a wrong one before it
        // has already ended the run with status 2.
        write_out(HELP_TEXT, std::strlen(HELP_TEXT));
        return STATUS_OK;
      case OPTION_BOM:
        bom = true;
        break;
      case OPTION_INCLUDE:
        settings.includes.emplace_back(optarg);
        break;
      case OPTION_FILES0_FROM:
        // The last --files0-from wins, unlike --include, whose patterns add up.
        list = optarg;
        break;
      case OPTION_PROGRESS:
        progress = 1;
        break;
      case OPTION_NO_PROGRESS:
        progress = 0;
        break;
      case OPTION_VERSION: {
        const std::string version = "vorahead-export " VORAHEAD_VERSION "\n";
        write_out(version.data(), version.size());
        return STATUS_OK;
      }
      case ':':
        return usage_error("option '" + option_text(argv, optind, optopt) + "' needs an argument");
      default:
        return usage_error("unknown option '" + option_text(argv, optind, optopt) + "'");
    }
  }
  std::vector<std::string> paths(argv + optind, argv + argc);
  if (paths.empty() && list.empty()) return usage_error("no PATH given");

  // Still at -1, progress follows the terminal; otherwise 1 turns it on and 0 off.
  Output output(progress == -1 ? stderr_is_terminal() : progress == 1);
  // The mark has to be the first bytes out, ahead of the header row.
  if (bom) output.write("\xEF\xBB\xBF");
  std::string header;
  // Built from the same two settings as each reader's own writer, so that the header row fits the
  // records.
  RecordWriter(settings.format, settings.archives).header_row(header);
  output.write(header);
  NameSource names(settings, std::move(paths), list);
  run_jobs(settings, names, output, jobs);
  // Writes out what is still buffered, and must come before failed() is asked, as this last write
  // can fail too. Its result can be dropped: a failed flush sets failed_ along with stopped_.
  output.finish();
  return output.failed() ? STATUS_SOME_FAILED : STATUS_OK;
}

}  // namespace

}  // namespace vorahead_export

int main(int argc, char** argv) {
  vorahead_export::platform_export_start(argc, argv);
  return vorahead_export::run(argc, argv);
}

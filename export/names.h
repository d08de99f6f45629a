// The names to read, in output order: the PATHs of the command line, then those of
// --files0-from, each folder among them walked with -r. Jobs come one at a time, so that a list
// or a walk of any size is never held whole.
#ifndef VORAHEAD_EXPORT_NAMES_H
#define VORAHEAD_EXPORT_NAMES_H

#include <string>
#include <vector>

#include "export/file_reader.h"
#include "export/walk.h"

namespace vorahead_export {

class NameSource {
 public:
  // `list`: the --files0-from file, "-" for standard input, empty for none.
  NameSource(const Settings& settings, std::vector<std::string> paths, std::string list);
  ~NameSource();
  NameSource(const NameSource&) = delete;
  NameSource& operator=(const NameSource&) = delete;
  // The next job; false when there is none left.
  bool next(Job& job);

 private:
  enum class State {
    PATHS,      // the command line's names
    LIST_OPEN,  // --files0-from is still to be opened
    LIST,       // names from --files0-from
    DONE
  };
  // The next name of the list into `name`; false at its end or on a read error (then `job`
  // holds that).
  bool next_listed(std::string& name, Job& job);
  // One step of the state machine: true when it gave a job.
  bool step(Job& job);
  // A named PATH: a walk with -r when it is a folder, else the job to read it.
  bool named(const std::string& name, Job& job);

  const Settings& settings_;
  State state_ = State::PATHS;
  std::vector<std::string> paths_;
  std::size_t next_path_ = 0;
  std::string list_;
  int list_file_ = NO_FILE;
  std::vector<unsigned char> list_block_;
  std::size_t list_used_ = 0;
  std::size_t list_length_ = 0;
  bool list_ended_ = false;
  Walk walk_;
  bool walking_ = false;
};

}  // namespace vorahead_export

#endif

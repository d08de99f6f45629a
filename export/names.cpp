/*
 * Turns the command line's names and the list's names into jobs, one per call of next. A running
 * walk is drained before the state machine takes another step, so a folder's files come out where
 * the folder was named. When step returns false, that step merely gave no job, and next loops
 * until there is one or the state is DONE. List bytes pass through one reused block, whose cursor
 * lasts from call to call.
 */
#include "export/names.h"

#include <utility>

namespace vorahead_export {

namespace {
// How much of the --files0-from list is read at a time.
constexpr std::size_t LIST_BLOCK = std::size_t{64} * 1024;
}  // namespace

NameSource::NameSource(const Settings& settings, std::vector<std::string> paths, std::string list)
    : settings_(settings), paths_(std::move(paths)), list_(std::move(list)), walk_(settings) {}

NameSource::~NameSource() {
  // Standard input was not opened here, so it is left open.
  if (list_file_ != NO_FILE && list_file_ != file_standard_input()) file_close(list_file_);
}

bool NameSource::named(const std::string& name, Job& job) {
  if (settings_.recursive && path_is_directory(name)) {
    walk_.start(name);
    walking_ = true;
    return false;
  }
  job.path = name;
  job.kind = JobKind::READ;
  job.error = 0;
  return true;
}

// The name is gathered outside the block, so it may span two reads. The bytes a, NUL, b give a,
// then b because any is set, then false.
bool NameSource::next_listed(std::string& name, Job& job) {
  name.clear();
  bool any = false;
  for (;;) {
    if (list_used_ == list_length_) {
      if (list_ended_) return any;  // the last name needs no NUL after it
      int error = 0;
      const long n = file_read(list_file_, list_block_.data(), list_block_.size(), error);
      if (n <= 0) {
        list_ended_ = true;
        if (n < 0) {
          job.path = list_;
          job.kind = JobKind::LIST_FAILED;
          job.error = error;
          return false;
        }
        continue;
      }
      list_used_ = 0;
      list_length_ = static_cast<std::size_t>(n);
    }
    const unsigned char c = list_block_[list_used_++];
    if (c == '\0') return true;
    name += static_cast<char>(c);
    any = true;
  }
}

bool NameSource::next(Job& job) {
  for (;;) {
    if (walking_ && walk_.next(job)) return true;
    walking_ = false;
    if (state_ == State::DONE) return false;
    if (step(job)) return true;
  }
}

bool NameSource::step(Job& job) {
  switch (state_) {
    case State::PATHS:
      if (next_path_ < paths_.size()) return named(paths_[next_path_++], job);
      state_ = list_.empty() ? State::DONE : State::LIST_OPEN;
      return false;
    case State::LIST_OPEN: {
      int error = 0;
      list_file_ = list_ == "-" ? file_standard_input() : file_open(list_, error);
      if (list_file_ == NO_FILE) {
        state_ = State::DONE;
        job.path = list_;
        job.kind = JobKind::LIST_FAILED;
        job.error = error;
        return true;
      }
      list_block_.resize(LIST_BLOCK);
      state_ = State::LIST;
      return false;
    }
    case State::LIST: {
      std::string name;
      // next_listed returns false both at the end and on a read error, and the kind tells them
      // apart below, so a value left from an earlier use of job must go.
      job.kind = JobKind::READ;
      if (next_listed(name, job)) return named(name, job);
      state_ = State::DONE;
      return job.kind == JobKind::LIST_FAILED;
    }
    case State::DONE:
      break;
  }
  return false;
}

}  // namespace vorahead_export

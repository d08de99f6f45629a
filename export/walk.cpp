#include "export/walk.h"

#include <algorithm>

namespace vorahead_export {

namespace {

std::string joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && is_path_separator(folder.back())) return folder + name;
  return folder + path_separator() + name;
}

}  // namespace

Walk::Walk(const Settings& settings) : settings_(settings) {}

void Walk::start(const std::string& root) {
  folders_.clear();
  root_ = root;
  root_pending_ = true;
}

bool Walk::enter(const std::string& path, Job& job) {
  Folder folder{path, {}, 0};
  int error = 0;
  if (!list_directory(path, folder.entries, error)) {
    job.path = path;
    job.kind = JobKind::FAILED;
    job.error = error;
    return true;
  }
  // std::string compares its characters as unsigned bytes.
  std::sort(folder.entries.begin(), folder.entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  folders_.push_back(std::move(folder));
  return false;
}

bool Walk::next(Job& job) {
  if (root_pending_) {
    root_pending_ = false;
    if (enter(root_, job)) return true;
  }
  while (!folders_.empty()) {
    Folder& top = folders_.back();
    if (top.next == top.entries.size()) {
      folders_.pop_back();
      continue;
    }
    const DirectoryEntry& entry = top.entries[top.next++];
    std::string path = joined(top.path, entry.name);
    switch (entry.kind) {
      case EntryKind::FILE:
        job.kind = JobKind::READ;
        if (!settings_.includes.empty() && !base_name_matches(settings_.includes, entry.name)) {
          // With -a a file the patterns leave out may still be an archive of files they take.
          if (!settings_.archives) continue;
          job.kind = JobKind::PROBE;
        }
        job.path = std::move(path);
        job.error = 0;
        return true;
      case EntryKind::DIRECTORY:
        // `top` may move when the stack grows: nothing of it is used after this.
        if (enter(path, job)) return true;
        continue;
      case EntryKind::LINK_TO_DIRECTORY:
      case EntryKind::OTHER:
        continue;
    }
  }
  return false;
}

}  // namespace vorahead_export

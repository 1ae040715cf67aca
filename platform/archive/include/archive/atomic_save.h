#pragma once
// Saving that never damages the file that was there: everything is written to a temporary file
// beside the target, flushed and synced, and only then renamed over the target.
//
// A save that is killed leaves nothing a user must clean up. Where the file system offers unnamed
// files (O_TMPFILE), the temporary has no name while it is written and is linked in only when
// complete; a new target is linked in under its own name, an existing one gets the temporary's
// name for the moment between the link and the rename (the two calls follow each other directly).
// Elsewhere the temporary is named from the start. Named temporaries are ".NAME.tmp-PID-XXXXXX",
// locked (flock) by their writer for as long as it lives. What a killed writer left is removed the
// next time a program touches the folder: each save removes the ones in its folder that no running
// process holds, and so does each open (Reader, removeStaleTemporariesBeside) and a program's start
// for the folders it keeps its files in (removeStaleTemporaries).
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "archive/archive.h"

namespace archive {

class AtomicFile {
 public:
  explicit AtomicFile(const std::filesystem::path& target);  // throws Error (Io)
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();  // without commit(): the temporary file is removed, the target untouched

  std::FILE* file() { return file_; }
  const std::filesystem::path& target() const { return target_; }
  // Flushes, syncs and closes the temporary file and renames it over the target. Throws Error (Io).
  void commit();

 private:
  [[noreturn]] void fail(int err) const;
  void open();
  void linkTemporary();
  void release();
  std::filesystem::path target_;
  std::string name_;  // the target's file name inside its folder
  std::string temp_;  // the temporary's name inside the folder while it has one
  int folder_ = -1;   // the target's folder
  int hold_ = -1;     // the temporary, open (and locked) until the rename is done
  bool unnamed_ = false;
  std::FILE* file_ = nullptr;
};

// Removes every temporary in folder ("" is the current one) whose writer is gone and whose lock no
// one holds. An unreadable folder, and anything that is not such a temporary, are left as they are.
void removeStaleTemporaries(const std::filesystem::path& folder);
// The same for the folder of a file about to be read (which need not exist), and of what it links to.
void removeStaleTemporariesBeside(const std::filesystem::path& file);

// Writes a file through write(writer) and puts it in place of path. Any exception thrown by write,
// or a failed write, flush, sync or rename, leaves the old file as it was and no temporary file;
// the exception propagates (write errors as Error with the errno text).
void atomicSave(const std::filesystem::path& path, const std::function<void(Writer&)>& write);
void atomicSave(const std::filesystem::path& path, std::string_view bytes);

}  // namespace archive

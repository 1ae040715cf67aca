#pragma once
// Small file helpers shared by the programs: CRLF text files, atomic replacement of a file and the
// rule that appends a dialog filter's extension to a typed name.
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error.h"

namespace archive {
class AtomicFile;
}

namespace forms {

// A file that could not be opened, read or written. The programs word the message themselves
// from the operation, the path and the system's reason; what() is a plain English default.
class FileError : public figures::Error {
 public:
  enum class Op { Open, Read, TooLarge, Create, Write };
  FileError(Op op, std::string path, std::string reason, int code = 0);
  Op op() const { return op_; }
  const std::string& reason() const { return reason_; }
  int code() const { return code_; }  // the system's errno behind the reason, 0 when none

 private:
  Op op_;
  std::string reason_;
  int code_;
};

// Joins lines with CR LF after each one (and a byte-order mark first when the first line begins
// with one, so that readTextLines gives the lines back).
std::string joinCrlf(const std::vector<std::string>& lines);

// Reads at most maxLines lines (CR LF, LF or CR ends, a lone final line without an end counts) of
// a file no larger than maxBytes; a leading UTF-8 byte-order mark is skipped. Throws FileError when the file cannot be
// read or is too large.
std::vector<std::string> readTextLines(const std::string& path, std::size_t maxLines, std::size_t maxBytes = 1 << 20);

// Writes bytes to a temporary file beside path and renames it over path, so an existing file is
// either kept or fully replaced. Throws FileError.
void writeFileAtomic(const std::string& path, std::string_view bytes);

// The same in pieces, for texts too large to build in memory: written through a small buffer to the
// temporary file, renamed over path by commit(). Destroyed without commit() (an error, an
// exception), it removes the temporary and the old file stays. Throws FileError.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  void write(std::string_view bytes);
  void line(std::string_view text) {  // the text and CR LF
    write(text);
    write("\r\n");
  }
  void commit();

 private:
  [[noreturn]] void fail(FileError::Op op, int err);
  void onArchive(FileError::Op op, const std::function<void()>& step);
  std::string path_;
  std::unique_ptr<archive::AtomicFile> file_;
};

}  // namespace forms

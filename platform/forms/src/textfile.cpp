#include "forms/textfile.h"

#include "archive/atomic_save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

namespace forms {
namespace {

std::string defaultText(FileError::Op op, const std::string& path, const std::string& why) {
  const char* verb = "use";
  switch (op) {
    case FileError::Op::Open: verb = "open"; break;
    case FileError::Op::Read: verb = "read"; break;
    case FileError::Op::TooLarge: return "The file \"" + path + "\" is too large.";
    case FileError::Op::Create: verb = "create"; break;
    case FileError::Op::Write: verb = "write"; break;
  }
  return "Cannot " + std::string(verb) + " the file \"" + path + "\"" + (why.empty() ? "" : ": " + why) + ".";
}

}  // namespace

FileError::FileError(Op op, std::string path, std::string reason, int code)
    : figures::Error(defaultText(op, path, reason), path), op_(op), reason_(std::move(reason)), code_(code) {}

namespace {

FileError systemError(FileError::Op op, const std::string& path, int code) {
  return FileError(op, path, std::strerror(code), code);
}

}  // namespace

std::string joinCrlf(const std::vector<std::string>& lines) {
  std::string out;
  // The reader takes a leading byte-order mark for no part of the text: a first line that itself
  // begins with one gets a mark before it, so that it reads back whole.
  if (!lines.empty() && lines[0].starts_with("\xEF\xBB\xBF")) out = "\xEF\xBB\xBF";
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> readTextLines(const std::string& path, std::size_t maxLines, std::size_t maxBytes) {
  archive::removeStaleTemporariesBeside(path);  // what killed saves left there
  std::ifstream in(path, std::ios::binary);
  if (!in) throw systemError(FileError::Op::Open, path, errno);
  std::string bytes;
  bytes.resize(maxBytes + 1);
  in.read(bytes.data(), std::streamsize(bytes.size()));
  if (in.bad()) throw systemError(FileError::Op::Read, path, errno);
  bytes.resize(std::size_t(in.gcount()));
  if (bytes.size() > maxBytes) throw FileError(FileError::Op::TooLarge, path, "");

  // A byte-order mark that some editors put before UTF-8 text is not part of the first line.
  std::size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  std::vector<std::string> lines;
  while (pos < bytes.size() && lines.size() < maxLines) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      lines.emplace_back(bytes, pos);
      break;
    }
    lines.emplace_back(bytes, pos, end - pos);
    pos = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {
  onArchive(FileError::Op::Create, [&] { file_ = std::make_unique<archive::AtomicFile>(path_); });
  std::setvbuf(file_->file(), nullptr, _IOFBF, 64 * 1024);
}

AtomicFileWriter::~AtomicFileWriter() = default;

// The one place where the archive's failures become FileErrors: op says which step failed.
void AtomicFileWriter::onArchive(FileError::Op op, const std::function<void()>& step) {
  try {
    step();
  } catch (const archive::Error& e) {
    fail(op, e.code());
  }
}

void AtomicFileWriter::fail(FileError::Op op, int err) {
  file_.reset();  // removes the temporary file; the old one stays
  throw systemError(op, path_, err);
}

void AtomicFileWriter::write(std::string_view bytes) {
  if (!file_) throw FileError(FileError::Op::Write, path_, "");
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_->file()) != bytes.size())
    fail(FileError::Op::Write, errno);
}

void AtomicFileWriter::commit() {
  if (!file_) throw FileError(FileError::Op::Write, path_, "");
  onArchive(FileError::Op::Write, [&] { file_->commit(); });
  file_.reset();
}

void writeFileAtomic(const std::string& path, std::string_view bytes) {
  AtomicFileWriter out(path);
  out.write(bytes);
  out.commit();
}

}  // namespace forms

#include "forms/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <utility>

namespace forms {
namespace {

std::string reason() { return std::strerror(errno); }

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

FileError::FileError(Op op, std::string path, std::string reason)
    : figures::Error(defaultText(op, path, reason), path), op_(op), reason_(std::move(reason)) {}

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
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(FileError::Op::Open, path, reason());
  std::string bytes;
  bytes.resize(maxBytes + 1);
  in.read(bytes.data(), std::streamsize(bytes.size()));
  if (in.bad()) throw FileError(FileError::Op::Read, path, reason());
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
  std::random_device rd;
  tmp_ = path_ + ".tmp" + std::to_string(rd() % 1000000);
  fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) throw FileError(FileError::Op::Create, path_, reason());
  buf_.reserve(64 * 1024);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(tmp_.c_str());
  }
}

void AtomicFileWriter::fail(FileError::Op op) {
  std::string why = reason();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(tmp_.c_str());
  throw FileError(op, path_, why);
}

void AtomicFileWriter::writeAll(const char* p, std::size_t left) {
  while (left > 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(FileError::Op::Write);
    }
    p += n;
    left -= std::size_t(n);
  }
}

void AtomicFileWriter::flush() {
  writeAll(buf_.data(), buf_.size());
  buf_.clear();
}

void AtomicFileWriter::write(std::string_view bytes) {
  if (fd_ < 0) throw FileError(FileError::Op::Write, path_, "");
  if (buf_.size() + bytes.size() > buf_.capacity()) {
    flush();
    if (bytes.size() >= buf_.capacity()) {  // a large piece goes straight through
      writeAll(bytes.data(), bytes.size());
      return;
    }
  }
  buf_.append(bytes);
}

void AtomicFileWriter::commit() {
  if (fd_ < 0) throw FileError(FileError::Op::Write, path_, "");
  flush();
  if (::fsync(fd_) != 0) fail(FileError::Op::Write);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(tmp_.c_str(), path_.c_str()) != 0) {
    std::string why = reason();
    ::unlink(tmp_.c_str());
    throw FileError(FileError::Op::Write, path_, why);
  }
}

void writeFileAtomic(const std::string& path, std::string_view bytes) {
  AtomicFileWriter out(path);
  out.write(bytes);
  out.commit();
}

std::string withExtension(const std::string& fileName, std::string_view ext) {
  std::size_t slash = fileName.rfind('/');
  std::string_view name = fileName;
  if (slash != std::string::npos) name.remove_prefix(slash + 1);
  if (ext.empty() || name.find(ext) != std::string_view::npos) return fileName;
  return fileName + std::string(ext);
}

std::string filterExtension(std::string_view pattern) {
  std::size_t dot = pattern.find('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(pattern.substr(dot));
  if (ext == ".*") return {};
  std::size_t semi = ext.find(';');
  if (semi != std::string::npos) ext.resize(semi);
  return ext;
}

}  // namespace forms

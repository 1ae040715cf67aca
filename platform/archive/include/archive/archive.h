#pragma once
// A little-endian binary archive over a file, for the documents' fixed binary layouts: 8, 16 and
// 32-bit integers, IEEE doubles and colours (COLORREF: 0x00BBGGRR, red in the low byte). The archive
// keeps no buffer of its own, so raw reads and writes on the file underneath (a BMP image written
// ahead of the archive data, for instance) can be mixed freely with archive values.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "errors/error.h"

namespace archive {

class Error : public figures::Error {
 public:
  enum class Kind {
    EndOfFile,  // the file ended inside a value
    BadFormat,  // the values read make no sense for the document (thrown by the documents)
    Io,         // the file could not be opened, read or written
  };
  Error(Kind kind, const std::string& what, int code = 0, std::string path = {})
      : figures::Error(what, std::move(path)), kind_(kind), code_(code) {}
  Kind kind() const { return kind_; }
  int code() const { return code_; }  // the errno of an Io error, 0 when there is none
  // "Unexpected file format." plus the detail, for documents that find nonsense in a file.
  static Error badFormat(const std::string& detail = {});

 private:
  Kind kind_;
  int code_;
};

class Reader {
 public:
  explicit Reader(std::FILE* file);  // not owned
  // Owned; throws Error (Io). What killed saves left beside it goes first (removeStaleTemporaries).
  explicit Reader(const std::filesystem::path& path);
  ~Reader();
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  std::uint8_t readUInt8();
  std::uint16_t readUInt16();
  std::uint32_t readUInt32();
  std::int32_t readInt32();
  double readDouble();
  std::uint32_t readColorRef() { return readUInt32(); }
  // Exactly n bytes or Error (EndOfFile).
  void readRaw(void* dest, std::size_t n);
  std::vector<std::uint8_t> readBytes(std::size_t n);
  // Up to n bytes; returns how many arrived (0 at the end of the file). Error (Io) on a read error.
  std::size_t readSome(void* dest, std::size_t n);

  bool atEnd();
  std::uint64_t position() const;
  void seek(std::uint64_t offset);  // from the start of the file
  std::FILE* file() { return file_; }
  const std::string& name() const { return name_; }

 private:
  std::FILE* file_ = nullptr;
  bool owned_;
  std::string name_;
};

class Writer {
 public:
  explicit Writer(std::FILE* file, std::string name = {});  // not owned
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void writeUInt8(std::uint8_t v);
  void writeUInt16(std::uint16_t v);
  void writeUInt32(std::uint32_t v);
  void writeInt32(std::int32_t v);
  void writeDouble(double v);
  void writeColorRef(std::uint32_t c) { writeUInt32(c); }
  void writeRaw(const void* data, std::size_t n);
  void writeRaw(std::span<const std::uint8_t> bytes) { writeRaw(bytes.data(), bytes.size()); }

  std::uint64_t position() const;
  std::FILE* file() { return file_; }

 private:
  std::FILE* file_;
  std::string name_;
};

}  // namespace archive

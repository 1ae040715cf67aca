/*
 * Implements the little-endian Reader and Writer on stdio. Each multi-byte value is put together
 * or split byte by byte, so results do not depend on the host's byte order. Reads funnel through
 * readSome and readRaw, which turn a short read into EndOfFile and a stream error into Io. Writes
 * funnel through writeRaw.
 */
#include "archive/archive.h"

#include "archive/atomic_save.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace archive {
namespace {

std::string describe(const std::string& name) { return name.empty() ? "the file" : "'" + name + "'"; }

[[noreturn]] void ioError(const std::string& verb, const std::string& name, int err) {
  // A failure that left errno at zero is still reported, as EIO, so code() is never 0 for an Io
  // error.
  err = err ? err : EIO;
  throw Error(Error::Kind::Io, "Cannot " + verb + " " + describe(name) + ": " + std::strerror(err), err, name);
}

}  // namespace

Error Error::badFormat(const std::string& detail) {
  return Error(Kind::BadFormat, detail.empty() ? "Unexpected file format." : "Unexpected file format: " + detail);
}

Reader::Reader(std::FILE* file) : file_(file), owned_(false) {}

Reader::Reader(const std::filesystem::path& path) : owned_(true), name_(path.string()) {
  removeStaleTemporariesBeside(path);
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) ioError("open", name_, errno);
}

Reader::~Reader() {
  if (owned_ && file_) std::fclose(file_);
}

std::size_t Reader::readSome(void* dest, std::size_t n) {
  // A zero-byte request skips fread. A short count alone means end of file, and only ferror makes
  // it an Io error.
  std::size_t got = n ? std::fread(dest, 1, n, file_) : 0;
  if (got < n && std::ferror(file_)) ioError("read", name_, errno);
  return got;
}

void Reader::readRaw(void* dest, std::size_t n) {
  if (readSome(dest, n) != n)
    throw Error(Error::Kind::EndOfFile,
                "Unexpected end of " + describe(name_) + ": the file is damaged or incomplete.");
}

std::vector<std::uint8_t> Reader::readBytes(std::size_t n) {
  // Grow as the bytes arrive, so that a damaged count cannot make us allocate more than the file holds.
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[65536];
  // For example, n = 4e9 on a 10-byte file: the first 65536-byte readRaw comes up short and throws
  // before anything is appended.
  while (out.size() < n) {
    std::size_t want = std::min(sizeof chunk, n - out.size());
    readRaw(chunk, want);
    out.insert(out.end(), chunk, chunk + want);
  }
  return out;
}

std::uint8_t Reader::readUInt8() {
  std::uint8_t b;
  readRaw(&b, 1);
  return b;
}

std::uint16_t Reader::readUInt16() {
  std::uint8_t b[2];
  readRaw(b, 2);
  // b[0] is the low byte, so bytes 34 12 give 0x1234.
  return std::uint16_t(b[0] | (b[1] << 8));
}

std::uint32_t Reader::readUInt32() {
  std::uint8_t b[4];
  readRaw(b, 4);
  return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

std::int32_t Reader::readInt32() { return std::int32_t(readUInt32()); }

double Reader::readDouble() {
  std::uint8_t b[8];
  readRaw(b, 8);
  std::uint64_t v = 0;
  // b[7] is shifted in first and ends in the top byte. The finished bit pattern becomes the double
  // unchanged.
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return std::bit_cast<double>(v);
}

bool Reader::atEnd() {
  // Peeks one byte and pushes it back for the next read. EOF returns true, and a read error throws
  // instead.
  int c = std::fgetc(file_);
  if (c == EOF) {
    if (std::ferror(file_)) ioError("read", name_, errno);
    return true;
  }
  std::ungetc(c, file_);
  return false;
}

std::uint64_t Reader::position() const { return std::uint64_t(::ftello(file_)); }

void Reader::seek(std::uint64_t offset) {
  if (::fseeko(file_, off_t(offset), SEEK_SET) != 0) ioError("read", name_, errno);
}

Writer::Writer(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}

void Writer::writeRaw(const void* data, std::size_t n) {
  // Zero-length writes do nothing. A partial fwrite is an Io error.
  if (n && std::fwrite(data, 1, n, file_) != n) ioError("write", name_, errno);
}

void Writer::writeUInt8(std::uint8_t v) { writeRaw(&v, 1); }

void Writer::writeUInt16(std::uint16_t v) {
  std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
  writeRaw(b, 2);
}

void Writer::writeUInt32(std::uint32_t v) {
  std::uint8_t b[4];
  // Byte i is v >> 8*i, lowest first, so 0x11223344 is written as 44 33 22 11.
  for (int i = 0; i < 4; ++i) b[i] = std::uint8_t(v >> (8 * i));
  writeRaw(b, 4);
}

void Writer::writeInt32(std::int32_t v) { writeUInt32(std::uint32_t(v)); }

void Writer::writeDouble(double d) {
  std::uint64_t v = std::bit_cast<std::uint64_t>(d);
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = std::uint8_t(v >> (8 * i));
  writeRaw(b, 8);
}

std::uint64_t Writer::position() const { return std::uint64_t(::ftello(file_)); }

}  // namespace archive

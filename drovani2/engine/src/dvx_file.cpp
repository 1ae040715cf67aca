#include "drovani2/dvx_file.h"

#include "archive/atomic_save.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace drovani2 {

namespace {

constexpr double kMaxStripeWidth = 100.0;  // per cent; the colour dialog offers 1 to 30
constexpr double kMaxCoordinate = 1e8;     // page units; keeps every drawn coordinate an int
constexpr int kMaxPageSize = 10000000;     // page units; patches inserted on it stay within that too

template <typename T>
T ByteSwap(T v) {
  T out;
  auto* from = reinterpret_cast<const unsigned char*>(&v);
  auto* to = reinterpret_cast<unsigned char*>(&out);
  for (std::size_t i = 0; i < sizeof v; ++i) to[i] = from[sizeof v - 1 - i];
  return out;
}

// Little-endian values at a byte position: straight copies on a little-endian machine.
template <typename T>
inline void Store(std::uint8_t* p, T v) {
  if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
  std::memcpy(p, &v, sizeof v);
}
template <typename T>
inline T Load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
  return v;
}

// What is wrong with a file's content; the reader, which knows the file, names it (Named).
class Damaged : public Error {
 public:
  using Error::Error;
};

[[noreturn]] void Reject(const std::string& why) { throw Damaged(why); }

// Runs read, a fault of the content put in the sentence that names the file.
template <typename Read>
DvxContent Named(const std::string& path, Read&& read) {
  try {
    return read();
  } catch (const Damaged& e) {
    const std::string file = path.empty() ? std::string("The file") : "The file " + path;
    throw Error(file + " is damaged or is not a Drovani 2 document: " + e.what(), path);
  }
}

// A failed system call on path: the sentence and the system's reason.
[[noreturn]] void Failed(const char* verb, const std::string& path, int code) {
  throw Error(std::string("Cannot ") + verb + " the file " + path + ": " + std::strerror(code) + ".", path);
}

bool SaneCoordinate(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

constexpr std::size_t kMaxHeaderSize = kDvxHeaderSize + 6;

// The fields before the triangles; returns how many bytes they take (122 or 126).
std::size_t EncodeHeader(std::uint8_t* out, const DocumentSettings& s, int current, std::size_t n) {
  std::uint8_t* p = out;
  for (int v : {s.m_nSet, current, current == 0 ? 1 : 0, s.m_nPageWidth, s.m_nPageHeight, s.m_nMouseMode,
                s.m_bGreenConwayP2, s.m_bRedConwayP2, s.m_bRedConwayP3, s.m_bGreenConwayP3, s.m_bMiddleLines,
                s.m_bPrintFlag, s.m_bFill, s.m_bRhombs, s.m_bBorderLines, 1 /* Deflate enabled */, 0 /* worker busy */})
    Store(p, std::int32_t(v)), p += 4;
  for (ColorRef c : {s.m_crBorder, s.m_crRedP2, s.m_crGreenP2, s.m_crReserved1, s.m_crReserved2, s.m_crReserved3,
                     s.m_crReserved4, s.m_crFill1, s.m_crFill2, s.m_crGreenP3, s.m_crRedP3})
    Store(p, std::uint32_t(c)), p += 4;
  Store(p, std::bit_cast<std::uint64_t>(s.m_dStripeWidth)), p += 8;
  if (n < 0xFFFF) {
    Store(p, std::uint16_t(n)), p += 2;
  } else {
    Store(p, std::uint16_t(0xFFFF)), p += 2;
    Store(p, std::uint32_t(n)), p += 4;
  }
  return std::size_t(p - out);
}

void EncodeRecord(std::uint8_t* p, const CTriangle& t) {
  Store(p, kDvxTriangleTag);
  Store(p + 4, std::int32_t(t.m_nKind));
  p += 8;
  for (const CVertex* v : {&t.m_A, &t.m_B, &t.m_C}) {
    Store(p, kDvxVertexTag);
    Store(p + 4, std::uint32_t(0));
    Store(p + 8, std::bit_cast<std::uint64_t>(v->x));
    Store(p + 16, std::bit_cast<std::uint64_t>(v->y));
    p += 24;
  }
}

const char* kShortFile = "it is shorter than a Drovani 2 document.";

struct Header {
  DocumentSettings settings;
  int current = 0;
  std::uint64_t count = 0;
  std::size_t size = 0;  // bytes up to the first record
};

// Reads and checks the fields before the triangles from `bytes` (`got` of them).
Header DecodeHeader(const std::uint8_t* bytes, std::size_t got) {
  if (got < kDvxHeaderSize + 2) Reject(kShortFile);
  Header h;
  DocumentSettings& s = h.settings;
  const std::uint8_t* p = bytes;
  auto i32 = [&p] {
    const auto v = Load<std::int32_t>(p);
    p += 4;
    return v;
  };
  s.m_nSet = i32();
  const int current = i32();
  const int work = i32();
  s.m_nPageWidth = i32();
  s.m_nPageHeight = i32();
  s.m_nMouseMode = i32();
  s.m_bGreenConwayP2 = i32();
  s.m_bRedConwayP2 = i32();
  s.m_bRedConwayP3 = i32();
  s.m_bGreenConwayP3 = i32();
  s.m_bMiddleLines = i32();
  s.m_bPrintFlag = i32();
  s.m_bFill = i32();
  s.m_bRhombs = i32();
  s.m_bBorderLines = i32();
  i32();  // Deflate enabled and worker busy: a loaded document is always idle with Deflate
  i32();  // available, whatever the file says
  for (ColorRef* c : {&s.m_crBorder, &s.m_crRedP2, &s.m_crGreenP2, &s.m_crReserved1, &s.m_crReserved2, &s.m_crReserved3,
                      &s.m_crReserved4, &s.m_crFill1, &s.m_crFill2, &s.m_crGreenP3, &s.m_crRedP3})
    *c = Load<std::uint32_t>(p), p += 4;
  s.m_dStripeWidth = std::bit_cast<double>(Load<std::uint64_t>(p));
  p += 8;

  if (s.m_nSet < 1 || s.m_nSet > 3) Reject("the Penrose set must be 1, 2 or 3.");
  if (!((current == 0 && work == 1) || (current == 1 && work == 0))) Reject("the list indices must be 0 and 1.");
  if (s.m_nPageWidth <= 0 || s.m_nPageHeight <= 0 || s.m_nPageWidth > kMaxPageSize || s.m_nPageHeight > kMaxPageSize)
    Reject("the page size is out of range.");
  if (!std::isfinite(s.m_dStripeWidth) || s.m_dStripeWidth < 0 || s.m_dStripeWidth > kMaxStripeWidth)
    Reject("the stripe width is out of range.");

  h.current = current;
  h.count = Load<std::uint16_t>(p);
  h.size = kDvxHeaderSize + 2;
  if (h.count == 0xFFFF) {
    if (got < kMaxHeaderSize) Reject(kShortFile);
    h.count = Load<std::uint32_t>(p + 2);
    h.size += 4;
  }
  return h;
}

// Appends the triangles of `count` records at `p`, checking each one.
void DecodeRecords(const std::uint8_t* p, std::size_t count, TriangleList& out) {
  for (std::size_t i = 0; i < count; ++i, p += kDvxRecordSize) {
    CTriangle& t = out.emplace_back();
    t.m_nKind = Load<std::int32_t>(p + 4);  // the tags and the padding are not read
    if (t.m_nKind != 0 && t.m_nKind != 1) Reject("a triangle kind must be 0 or 1.");
    const std::uint8_t* c = p + 8;
    for (CVertex* v : {&t.m_A, &t.m_B, &t.m_C}) {
      v->x = std::bit_cast<double>(Load<std::uint64_t>(c + 8));
      v->y = std::bit_cast<double>(Load<std::uint64_t>(c + 16));
      if (!SaneCoordinate(v->x) || !SaneCoordinate(v->y)) Reject("a corner lies outside the page.");
      c += 24;
    }
  }
}

// The files are moved through a buffer of this many records, kept by the thread between files
// (fresh memory costs more to touch than the copy itself).
constexpr std::size_t kChunkRecords = 8192;
std::vector<std::uint8_t>& ChunkBuffer() {
  thread_local std::vector<std::uint8_t> buffer;
  if (buffer.empty()) buffer.resize(kChunkRecords * kDvxRecordSize);
  return buffer;
}

// A large list would be touched page by page as it fills, a fault for each page. In pages of 2 MB,
// filled in by the kernel in one call, that costs a small fraction of it (on a virtual machine a
// fault can cost as much as reading the page from the file). Only advice: without transparent huge
// pages or on an older kernel the pages come as they are touched.
void PrepareFreshMemory(const void* data, std::size_t bytes) {
  auto range = [&](std::uintptr_t align) {
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + align - 1) & ~(align - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(align - 1);
    return std::pair{reinterpret_cast<void*>(from), to > from ? to - from : 0};
  };
  const auto [huge, hugeBytes] = range(std::uintptr_t(2) << 20);
  if (hugeBytes > 0) ::madvise(huge, hugeBytes, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  const auto [pages, pageBytes] = range(std::uintptr_t(::sysconf(_SC_PAGESIZE)));
  if (pageBytes > 0) ::madvise(pages, pageBytes, MADV_POPULATE_WRITE);
#endif
}

// Lists from this size up are prepared beside the reading.
constexpr std::size_t kPrepareAsideBytes = std::size_t(8) << 20;

class Fd {
 public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

// The size of an open file; throws Error for anything but a regular file (a named pipe would block).
std::uint64_t RegularFileSize(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) Failed("open", path, errno);
  if (S_ISDIR(st.st_mode)) throw Error("Cannot open the file " + path + ": it is a folder.", path);
  if (!S_ISREG(st.st_mode)) throw Error("Cannot open the file " + path + ": it is not a regular file.", path);
  return std::uint64_t(st.st_size);
}

// Opens a regular file for reading; throws Error for anything else.
std::pair<std::unique_ptr<Fd>, std::uint64_t> OpenForReading(const std::string& path) {
  auto fd = std::make_unique<Fd>(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd->get() < 0) Failed("open", path, errno);
  const std::uint64_t size = RegularFileSize(fd->get(), path);
  return {std::move(fd), size};
}

// Runs write, the archive's failure put in the words the user reads.
template <typename Write>
void Writing(const std::string& path, Write&& write) {
  try {
    write();
  } catch (const archive::Error& e) {
    // the archive's own sentence names the file too: only its reason is said
    if (e.code() != 0) Failed("write", path, e.code());
    throw Error("Cannot write the file " + path + ": " + e.what(), path);
  }
}

// Reads up to n bytes; fewer only at the end of the file.
std::size_t ReadUpTo(int fd, std::uint8_t* into, std::size_t n, const std::string& path) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t k = ::read(fd, into + got, n - got);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) Failed("read", path, errno);
    if (k == 0) break;
    got += std::size_t(k);
  }
  return got;
}

}  // namespace

std::vector<std::uint8_t> EncodeDvx(const DocumentSettings& s, int current, const TriangleList& triangles) {
  const std::size_t n = triangles.size();
  if (n > 0xFFFFFFFFu) throw Error("The tiling has too many triangles to be saved.");
  std::uint8_t header[kMaxHeaderSize];
  const std::size_t headerSize = EncodeHeader(header, s, current, n);
  std::vector<std::uint8_t> bytes(headerSize + n * kDvxRecordSize);
  std::memcpy(bytes.data(), header, headerSize);
  std::uint8_t* p = bytes.data() + headerSize;
  for (const CTriangle& t : triangles) EncodeRecord(p, t), p += kDvxRecordSize;
  return bytes;
}

DvxContent DecodeDvx(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  return Named(path, [&] {
    const Header h = DecodeHeader(bytes.data(), bytes.size());
    if (h.count > (bytes.size() - h.size) / kDvxRecordSize) Reject("it holds fewer triangles than it says.");
    DvxContent out;
    out.settings = h.settings;
    out.current = h.current;
    out.triangles.reserve(std::size_t(h.count));
    DecodeRecords(bytes.data() + h.size, std::size_t(h.count), out.triangles);
    return out;
  });
}

void WriteDvx(const std::string& path, const DocumentSettings& s, int current, const TriangleList& triangles,
              const std::function<void()>& afterWrite) {
  const std::size_t n = triangles.size();
  if (n > 0xFFFFFFFFu) throw Error("The tiling has too many triangles to be saved.");
  Writing(path, [&] {
    archive::AtomicFile file(path);
    archive::Writer w(file.file(), path);
    std::uint8_t header[kMaxHeaderSize];
    w.writeRaw(header, EncodeHeader(header, s, current, n));
    std::vector<std::uint8_t>& chunk = ChunkBuffer();
    for (std::size_t from = 0; from < n; from += kChunkRecords) {
      const std::size_t k = std::min(kChunkRecords, n - from);
      for (std::size_t i = 0; i < k; ++i) EncodeRecord(chunk.data() + i * kDvxRecordSize, triangles[from + i]);
      w.writeRaw(chunk.data(), k * kDvxRecordSize);
    }
    if (afterWrite) afterWrite();
    file.commit();
  });
}

namespace {
DvxContent ReadChecked(const std::string& path) {
  auto [fd, size] = OpenForReading(path);
  std::uint8_t header[kMaxHeaderSize];
  const std::size_t got = ReadUpTo(fd->get(), header, std::size_t(std::min<std::uint64_t>(size, kMaxHeaderSize)), path);
  const Header h = DecodeHeader(header, got);
  // Only what the count says is read (and never more than the file holds), so a huge file with a
  // small count costs no memory, and a count beyond the file allocates nothing.
  if (h.count > (size - h.size) / kDvxRecordSize) Reject("it holds fewer triangles than it says.");
  if (::lseek(fd->get(), off_t(h.size), SEEK_SET) < 0) Failed("read", path, errno);
  DvxContent out;
  out.settings = h.settings;
  out.current = h.current;
  out.triangles.reserve(std::size_t(h.count));
  // The kernel fills the list's pages on a thread of its own while this one reads and decodes; what
  // the decoding reaches first it fills itself. Joined before the list is given out or dropped.
  const std::size_t listBytes = out.triangles.capacity() * sizeof(CTriangle);
  std::jthread prepare;
  if (listBytes >= kPrepareAsideBytes) {
    try {
      prepare = std::jthread(
          [data = static_cast<const void*>(out.triangles.data()), listBytes] { PrepareFreshMemory(data, listBytes); });
    } catch (const std::system_error&) {  // no thread to be had: prepared here instead
    }
  }
  if (!prepare.joinable()) PrepareFreshMemory(out.triangles.data(), listBytes);
  std::vector<std::uint8_t>& chunk = ChunkBuffer();
  for (std::uint64_t left = h.count; left > 0;) {
    const std::size_t k = std::size_t(std::min<std::uint64_t>(left, kChunkRecords));
    // A file that shrank while being read is as damaged as a short one.
    if (ReadUpTo(fd->get(), chunk.data(), k * kDvxRecordSize, path) != k * kDvxRecordSize)
      Reject("it holds fewer triangles than it says.");
    DecodeRecords(chunk.data(), k, out.triangles);
    left -= k;
  }
  return out;
}
}  // namespace

DvxContent ReadDvx(const std::string& path) {
  return Named(path, [&] { return ReadChecked(path); });
}

std::vector<std::uint8_t> ReadDvxBytes(const std::string& path) {
  auto [fd, size] = OpenForReading(path);
  std::vector<std::uint8_t> bytes;
  // Reads up to `want` bytes in all.
  auto readTo = [&, &fd = fd](std::uint64_t want) {
    const std::size_t from = bytes.size();
    bytes.resize(std::size_t(want));
    bytes.resize(from + ReadUpTo(fd->get(), bytes.data() + from, bytes.size() - from, path));
  };
  // Only what the count says is read (and never more than the file holds), so a huge file with a
  // small count costs no memory.
  readTo(std::min<std::uint64_t>(size, kDvxHeaderSize + 6));
  if (bytes.size() < kDvxHeaderSize + 2) return bytes;  // the decoder reports the short file
  std::uint64_t header = kDvxHeaderSize + 2;
  std::uint64_t n = std::uint64_t(bytes[120]) | std::uint64_t(bytes[121]) << 8;
  if (n == 0xFFFF) {
    if (bytes.size() < kDvxHeaderSize + 6) return bytes;
    header += 4;
    n = std::uint64_t(bytes[122]) | std::uint64_t(bytes[123]) << 8 | std::uint64_t(bytes[124]) << 16 |
        std::uint64_t(bytes[125]) << 24;
  }
  readTo(std::min(size, std::max<std::uint64_t>(header + n * kDvxRecordSize, bytes.size())));
  return bytes;
}

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  Writing(path, [&] { archive::atomicSave(path, [&](archive::Writer& w) { w.writeRaw(bytes); }); });
}

// ---------------------------------------------------------------------------------------------

void CDrovani2Doc::SaveDvx(const std::string& path) const {
  // No exchange halfway through the list: the lock is held until every record is written, and
  // released before the file is synced and put in place.
  std::unique_lock lock(m_mutex);
  const TilingPtr tiling = m_current;
  WriteDvx(path, *this, m_nCurrent, tiling->Triangles(), [&] { lock.unlock(); });
}

void CDrovani2Doc::LoadDvx(const std::string& path) {
  DvxContent content;
  try {
    content = ReadDvx(path);
  } catch (const std::bad_alloc& e) {  // a file far larger than any tiling that fits in memory
    throw Error(FailureText(e, "open the file " + path), path);
  }
  ApplyLoaded(content.settings, content.current, std::move(content.triangles));
}

void CDrovani2Doc::ApplyLoaded(const DocumentSettings& settings, int current, TriangleList triangles) {
  StopDeflation();
  std::lock_guard lock(m_mutex);
  static_cast<DocumentSettings&>(*this) = settings;
  m_nCurrent = current == 0 ? 1 : 0;  // flipped back by the exchange
  Publish(std::move(triangles));
  m_replaced.reset();
  m_work.clear();
  m_bExportImage = 0;
  m_bExportPostScript = 0;
  ResetDeflation();
}

}  // namespace drovani2

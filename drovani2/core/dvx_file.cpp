/*
 * Turns a document into the little-endian ".dvx" bytes and back, and moves those bytes to and from
 * disk. SaveDvx encodes the current list under the document's lock, then hands the bytes to
 * WriteFileAtomically. LoadDvx runs ReadDvxBytes, then DecodeDvx, then ApplyLoaded. Every check
 * finishes before ApplyLoaded touches the document, so a rejected file changes nothing.
 */
#include "core/dvx_file.h"

#include "archive/atomic_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>

namespace drovani2 {

namespace {

constexpr double kMaxStripeWidth = 100.0;  // per cent; the colour dialog offers 1 to 30
constexpr double kMaxCoordinate = 1e8;     // page units; keeps every drawn coordinate an int
constexpr int kMaxPageSize = 10000000;     // page units; patches inserted on it stay within that too

// Appends fixed-width integers least significant byte first: U16(0x1234) appends 0x34 and then
// 0x12. I32 stores the two's-complement bit pattern, and F64 stores the raw IEEE bits.
class Writer {
 public:
  explicit Writer(std::size_t reserve) { m_bytes.reserve(reserve); }
  void U16(std::uint16_t v) { Put(v, 2); }
  void U32(std::uint32_t v) { Put(v, 4); }
  void I32(std::int32_t v) { Put(std::uint32_t(v), 4); }
  void F64(double v) { Put(std::bit_cast<std::uint64_t>(v), 8); }
  std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

 private:
  void Put(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) m_bytes.push_back(std::uint8_t(v >> (8 * i)));
  }
  std::vector<std::uint8_t> m_bytes;
};

// Reads fields back in the order Writer wrote them, advancing m_pos. It holds a reference, so the
// byte vector must outlive the Reader.
class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
  std::size_t Remaining() const { return m_bytes.size() - m_pos; }
  std::uint16_t U16() { return std::uint16_t(Get(2)); }
  std::uint32_t U32() { return std::uint32_t(Get(4)); }
  std::int32_t I32() { return std::int32_t(std::uint32_t(Get(4))); }
  double F64() { return std::bit_cast<double>(Get(8)); }

 private:
  std::uint64_t Get(int n) {
    // Every read is bounds-checked here, so a truncated file fails with this message before any
    // field check runs.
    if (Remaining() < std::size_t(n)) throw DvxError("The file is shorter than a Drovani 2 document.");
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::uint64_t(m_bytes[m_pos + i]) << (8 * i);
    m_pos += n;
    return v;
  }
  const std::vector<std::uint8_t>& m_bytes;
  std::size_t m_pos = 0;
};

// Each decode failure gets this common prefix before its specific reason.
[[noreturn]] void Reject(const std::string& why) {
  throw DvxError("The file is damaged or is not a Drovani 2 document: " + why);
}

bool SaneCoordinate(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

}  // namespace

std::vector<std::uint8_t> EncodeDvx(const DocumentSettings& s, int current,
                                    const TriangleList& triangles) {
  const std::size_t n = triangles.size();
  // The long count form has only 32 bits, so larger lists cannot be represented.
  if (n > 0xFFFFFFFFu) throw DvxError("The tiling has too many triangles to be saved.");
  // The header is 17 ints, 11 colours and one double: 68 + 44 + 8 = 120 bytes. Six more bytes
  // cover the long count form. Each record is a tag and a kind plus three 24-byte corners: 8 + 72
  // = 80 bytes.
  Writer w(kDvxHeaderSize + 6 + n * kDvxRecordSize);
  // The third value is the work list's index, always the other one of 0 and 1. The decoder
  // requires exactly that pair.
  for (int v : {s.m_nSet, current, current == 0 ? 1 : 0, s.m_nPageWidth, s.m_nPageHeight,
                s.m_nMouseMode, s.m_bGreenConwayP2, s.m_bRedConwayP2, s.m_bRedConwayP3,
                s.m_bGreenConwayP3, s.m_bMiddleLines, s.m_bPrintFlag, s.m_bFill, s.m_bRhombs,
                s.m_bBorderLines, 1 /* Deflate enabled */, 0 /* worker busy */})
    w.I32(v);
  for (ColorRef c : {s.m_crBorder, s.m_crRedP2, s.m_crGreenP2, s.m_crReserved1, s.m_crReserved2,
                     s.m_crReserved3, s.m_crReserved4, s.m_crFill1, s.m_crFill2, s.m_crGreenP3,
                     s.m_crRedP3})
    w.U32(c);
  w.F64(s.m_dStripeWidth);
  // A count of 0xFFFF or more is written as the escape 0xFFFF followed by 32 bits. For example,
  // 70000 becomes FF FF 70 11 01 00. A list of exactly 65535 triangles also takes the escape,
  // because the decoder treats 0xFFFF as the escape marker.
  if (n < 0xFFFF) {
    w.U16(std::uint16_t(n));
  } else {
    w.U16(0xFFFF);
    w.U32(std::uint32_t(n));
  }
  for (const CTriangle& t : triangles) {
    w.U32(kDvxTriangleTag);
    w.I32(t.m_nKind);
    for (const CVertex* v : {&t.m_A, &t.m_B, &t.m_C}) {
      w.U32(kDvxVertexTag);
      // This 32-bit field pads the vertex record. The decoder skips it.
      w.U32(0);
      w.F64(v->m_x);
      w.F64(v->m_y);
    }
  }
  return w.Take();
}

DvxContent DecodeDvx(const std::vector<std::uint8_t>& bytes) {
  Reader r(bytes);
  DvxContent out;
  DocumentSettings& s = out.settings;
  s.m_nSet = r.I32();
  const int current = r.I32();
  const int work = r.I32();
  s.m_nPageWidth = r.I32();
  s.m_nPageHeight = r.I32();
  s.m_nMouseMode = r.I32();
  s.m_bGreenConwayP2 = r.I32();
  s.m_bRedConwayP2 = r.I32();
  s.m_bRedConwayP3 = r.I32();
  s.m_bGreenConwayP3 = r.I32();
  s.m_bMiddleLines = r.I32();
  s.m_bPrintFlag = r.I32();
  s.m_bFill = r.I32();
  s.m_bRhombs = r.I32();
  s.m_bBorderLines = r.I32();
  r.I32();  // Deflate enabled and worker busy: a loaded document is always idle with Deflate
  r.I32();  // available, whatever the file says
  for (ColorRef* c : {&s.m_crBorder, &s.m_crRedP2, &s.m_crGreenP2, &s.m_crReserved1, &s.m_crReserved2,
                      &s.m_crReserved3, &s.m_crReserved4, &s.m_crFill1, &s.m_crFill2, &s.m_crGreenP3,
                      &s.m_crRedP3})
    *c = r.U32();
  s.m_dStripeWidth = r.F64();

  // Validation runs only after the whole fixed header is read, so a short header reports shortness
  // rather than a bad value.
  if (s.m_nSet < 1 || s.m_nSet > 3) Reject("the Penrose set must be 1, 2 or 3.");
  if (!((current == 0 && work == 1) || (current == 1 && work == 0)))
    Reject("the list indices must be 0 and 1.");
  if (s.m_nPageWidth <= 0 || s.m_nPageHeight <= 0 || s.m_nPageWidth > kMaxPageSize ||
      s.m_nPageHeight > kMaxPageSize)
    Reject("the page size is out of range.");
  if (!std::isfinite(s.m_dStripeWidth) || s.m_dStripeWidth < 0 || s.m_dStripeWidth > kMaxStripeWidth)
    Reject("the stripe width is out of range.");

  std::uint64_t n = r.U16();
  if (n == 0xFFFF) n = r.U32();
  // This bounds the count by the bytes actually present before reserve() runs, so a forged count
  // cannot request a huge allocation. For example, with 800 bytes left, a count of 11 fails
  // because 800 / 80 = 10.
  if (n > r.Remaining() / kDvxRecordSize) Reject("it holds fewer triangles than it says.");
  out.current = current;
  out.triangles.reserve(std::size_t(n));
  for (std::uint64_t i = 0; i < n; ++i) {
    CTriangle t;
    r.U32();  // tag
    t.m_nKind = r.I32();
    // Any kind other than 0 or 1 rejects the whole file, not just the triangle.
    if (t.m_nKind != 0 && t.m_nKind != 1) Reject("a triangle kind must be 0 or 1.");
    for (CVertex* v : {&t.m_A, &t.m_B, &t.m_C}) {
      r.U32();  // tag
      r.U32();  // padding
      v->m_x = r.F64();
      v->m_y = r.F64();
      if (!SaneCoordinate(v->m_x) || !SaneCoordinate(v->m_y)) Reject("a corner lies outside the page.");
    }
    out.triangles.push_back(t);
  }
  return out;
}

std::vector<std::uint8_t> ReadDvxBytes(const std::string& path) {
  // O_NONBLOCK keeps open() from blocking on a FIFO. The S_ISREG check below then refuses anything
  // that is not a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw DvxError("Cannot open the file " + path + ".");
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw DvxError("Cannot open the file " + path + ".");
  const std::uint64_t size = std::uint64_t(st.st_size);
  std::vector<std::uint8_t> bytes;
  // Reads up to `want` bytes in all; false when the file ended first.
  auto readTo = [&](std::uint64_t want) {
    const std::size_t from = bytes.size();
    // The buffer grows to `want` first and shrinks back to what was read. A file shorter than its
    // size claimed therefore leaves no zero-filled tail.
    bytes.resize(std::size_t(want));
    std::size_t got = from;
    while (got < bytes.size()) {
      const ssize_t k = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (k < 0 && errno == EINTR) continue;
      if (k < 0) throw DvxError("Cannot read the file " + path + ".");
      if (k == 0) break;
      got += std::size_t(k);
    }
    bytes.resize(got);
    return got == want;
  };
  // Only what the count says is read (and never more than the file holds), so a huge file with a
  // small count costs no memory.
  readTo(std::min<std::uint64_t>(size, kDvxHeaderSize + 6));
  // A file shorter than 122 bytes is returned as is, and the decoder reports it as too short.
  if (bytes.size() < kDvxHeaderSize + 2) return bytes;  // the decoder reports the short file
  std::uint64_t header = kDvxHeaderSize + 2;
  // Bytes 120 and 121 hold the 16-bit count, and bytes 122 to 125 hold the long count when the
  // escape is present.
  std::uint64_t n = std::uint64_t(bytes[120]) | std::uint64_t(bytes[121]) << 8;
  if (n == 0xFFFF) {
    if (bytes.size() < kDvxHeaderSize + 6) return bytes;
    header += 4;
    n = std::uint64_t(bytes[122]) | std::uint64_t(bytes[123]) << 8 | std::uint64_t(bytes[124]) << 16 |
        std::uint64_t(bytes[125]) << 24;
  }
  // For a count of 3, this asks for 122 + 3 * 80 = 362 bytes. The request never falls below what
  // is already read and never exceeds st_size. Since n is at most 2^32, n * 80 cannot overflow 64
  // bits.
  readTo(std::min(size, std::max<std::uint64_t>(header + n * kDvxRecordSize, bytes.size())));
  return bytes;
}

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  try {
    // Errors from the archive layer are rethrown as DvxError with the path, so callers catch only
    // one type.
    archive::atomicSave(path, [&](archive::Writer& w) { w.writeRaw(bytes); });
  } catch (const archive::Error& e) {
    throw DvxError("Cannot write the file " + path + ": " + e.what());
  }
}

// ---------------------------------------------------------------------------------------------

void CDrovani2Doc::SaveDvx(const std::string& path) const {
  std::vector<std::uint8_t> bytes;
  {
    // Only the encoding runs under the lock. The disk write happens after the lock is released, so
    // a slow disk does not hold the document.
    std::lock_guard lock(m_mutex);  // no exchange halfway through the list
    bytes = EncodeDvx(*this, m_nCurrent, m_arrTriangles[m_nCurrent]);
  }
  WriteFileAtomically(path, bytes);
}

void CDrovani2Doc::LoadDvx(const std::string& path) {
  DvxContent content;
  try {
    // Errors other than bad_alloc, including every DvxError, pass through unchanged. Either way
    // the document has not been modified yet.
    content = DecodeDvx(ReadDvxBytes(path));
  } catch (const std::bad_alloc&) {  // a file far larger than any tiling that fits in memory
    throw DvxError("There is not enough memory to open the file " + path + ".");
  }
  ApplyLoaded(content.settings, content.current, std::move(content.triangles));
}

void CDrovani2Doc::ApplyLoaded(const DocumentSettings& settings, int current, TriangleList triangles) {
  // The worker is stopped before the lists are replaced, so no deflation is running while they
  // change.
  StopDeflation();
  std::lock_guard lock(m_mutex);
  static_cast<DocumentSettings&>(*this) = settings;
  // Any non-zero index becomes 1. The work list is always the other index and is left empty.
  m_nCurrent = current == 0 ? 0 : 1;
  m_nWork = 1 - m_nCurrent;
  m_arrTriangles[m_nCurrent] = std::move(triangles);
  m_arrTriangles[m_nWork].clear();
  // Export requests pending from the previous document are dropped so the next paint does not
  // perform them.
  m_bExportImage = 0;
  m_bExportPostScript = 0;
  ResetDeflation();
}

}  // namespace drovani2

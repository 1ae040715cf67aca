// The ".dvx" layout, its round trip and damaged files.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "drovani2/dvx_file.h"
#include "task_queue.h"
#include "testing/files.h"

namespace drovani2 {
namespace {

using figures::test::readBytes;
using figures::test::TempDir;
using figures::test::writeFile;

// Reads four bytes at off as a little-endian unsigned value, so the bytes 02 00 00 00 give 2; off
// + 4 must not exceed the vector's size.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t off) {
  return std::uint32_t(b[off]) | std::uint32_t(b[off + 1]) << 8 | std::uint32_t(b[off + 2]) << 16 |
         std::uint32_t(b[off + 3]) << 24;
}
// Reads two little-endian bytes; the shift works in int and the result is narrowed to 16 bits, so
// FF FF gives 0xFFFF.
std::uint16_t U16At(const std::vector<std::uint8_t>& b, std::size_t off) {
  return std::uint16_t(b[off] | b[off + 1] << 8);
}
// Joins the low word at off and the high word at off + 4 into one 64-bit pattern and reinterprets
// it, so the double comes back bit for bit, NaN payloads included.
double F64At(const std::vector<std::uint8_t>& b, std::size_t off) {
  return std::bit_cast<double>(std::uint64_t(U32At(b, off)) | std::uint64_t(U32At(b, off + 4)) << 32);
}
// Overwrites four existing bytes in little-endian order; it never grows the vector, so the file
// must already reach off + 4.
void PutU32(std::vector<std::uint8_t>& b, std::size_t off, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = std::uint8_t(v >> (8 * i));
}
// The inverse of F64At: the low 32 bits go first, then the high 32 bits.
void PutF64(std::vector<std::uint8_t>& b, std::size_t off, double v) {
  const auto u = std::bit_cast<std::uint64_t>(v);
  PutU32(b, off, std::uint32_t(u));
  PutU32(b, off + 4, std::uint32_t(u >> 32));
}

// The header is 17 four-byte fields (0 to 67), 11 colours (68 to 111), the stripe width as a
// double (112), and a two-byte count (120). Records of 80 bytes follow from 122: tag, kind, then
// three 24-byte corners.
TEST(DvxFile, DefaultDocumentHasTheDocumentedLayout) {
  TempDir dir;
  CDrovani2Doc doc(nullptr);
  ASSERT_TRUE(doc.OnNewDocument(32767));  // the sun: 10 triangles
  doc.SaveDvx(dir.file("sun.dvx"));
  const auto b = readBytes(dir.file("sun.dvx"));
  // 122 header bytes + 10 records × 80 bytes = 922.
  ASSERT_EQ(b.size(), 922u);
  // set, current, work, page, mouse mode, four Conway switches, middle, print, fill, rhombs, border,
  // Deflate enabled, busy
  const std::uint32_t ints[] = {2, 0, 1, 28000, 28000, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0};
  // Field i sits at 4 × i, so the 17th field ends at 68, where the colours begin.
  for (std::size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(U32At(b, 4 * i), ints[i]) << "field " << i;
  // Colours: border, red P2, green P2, four reserved, fill 1, fill 2, green P3, red P3 (0x00BBGGRR).
  const std::uint32_t colours[] = {0x000000, 0x0000FF, 0x00FF00, 0x646464, 0x646464, 0,
                                   0,        0xC8C8C8, 0x646464, 0x00FFFF, 0xFF0000};
  for (std::size_t i = 0; i < std::size(colours); ++i) EXPECT_EQ(U32At(b, 68 + 4 * i), colours[i]) << "colour " << i;
  // 68 + 11 × 4 = 112: the stripe width follows the last colour directly.
  EXPECT_EQ(F64At(b, 112), 1.0);
  EXPECT_EQ(U16At(b, 120), 10);
  // First record: tag, kind, then three corners of tag, padding, x, y.
  const CTriangle& t = doc.Current()[0];
  EXPECT_EQ(U32At(b, 122), kDvxTriangleTag);
  EXPECT_EQ(U32At(b, 126), 0u);
  EXPECT_EQ(U32At(b, 130), kDvxVertexTag);
  // The four padding bytes of corner A must be written as zeros, so that saves are
  // byte-reproducible.
  EXPECT_EQ(U32At(b, 134), 0u);
  EXPECT_EQ(F64At(b, 138), t.m_A.x);
  EXPECT_EQ(F64At(b, 146), t.m_A.y);
  // Corner B starts at 130 + 24 = 154; its x lies 8 bytes in, after the tag and padding.
  EXPECT_EQ(F64At(b, 154 + 8), t.m_B.x);
  // Corner C starts at 178; its y lies 16 bytes in, at 194.
  EXPECT_EQ(F64At(b, 178 + 16), t.m_C.y);
  EXPECT_NE(kDvxTriangleTag, kDvxVertexTag);

  doc.ClearTiling();
  doc.SaveDvx(dir.file("empty.dvx"));
  const auto e = readBytes(dir.file("empty.dvx"));
  // With no triangles, only the 122-byte header remains.
  ASSERT_EQ(e.size(), 122u);
  EXPECT_EQ(U16At(e, 120), 0);
  EXPECT_EQ(U32At(e, 4), 1u);  // the cleared list is list 1 now
  EXPECT_EQ(U32At(e, 8), 0u);
}

// Below 65535 the count takes two bytes; from 65535 up, the two bytes hold 0xFFFF and a four-byte
// count follows at 122, so every record moves by 4. For n = 70000 that is 126 + 5,600,000 bytes.
TEST(DvxFile, CountSwitchesToSixBytesAt65535) {
  DocumentSettings s;
  for (std::size_t n : {std::size_t(65534), std::size_t(65535), std::size_t(70000)}) {
    TriangleList list(n, CTriangle(CVertex(1, 2), CVertex(3, 4), CVertex(5, 6), 1));
    const auto b = EncodeDvx(s, 0, list);
    if (n < 65535) {
      EXPECT_EQ(b.size(), 122 + 80 * n);
      EXPECT_EQ(U16At(b, 120), n);
    } else {
      EXPECT_EQ(b.size(), 126 + 80 * n);
      EXPECT_EQ(U16At(b, 120), 0xFFFF);
      EXPECT_EQ(U32At(b, 122), n);
    }
    // Both count forms must decode to the same list that was encoded.
    const DvxContent back = DecodeDvx(b);
    EXPECT_EQ(back.triangles, list);
  }
}

// Large tilings pass between the list and the file in pieces: every record lands at its offset,
// and a file that ends inside a later piece is refused like any short one. The list (9 MB) is large
// enough for its memory to be prepared beside the reading.
TEST(DvxFile, LargeTilingsAreWrittenAndReadInPieces) {
  TempDir dir;
  // 160001 is above 65535, so the file uses the six-byte count and record i starts at 126 + 80 ×
  // i.
  const std::size_t n = 160001;
  TriangleList list;
  // Each coordinate is derived from i, so a record written at the wrong offset shows up. Using i +
  // 1 keeps 1/(i+1) finite at i = 0, and the kind is 1 for every third triangle.
  for (std::size_t i = 0; i < n; ++i)
    list.emplace_back(CVertex(double(i), -0.5 * double(i)), CVertex(1e-3 * double(i), 7),
                      CVertex(-1, 1.0 / double(i + 1)), int(i % 3 == 0));
  CDrovani2Doc doc(nullptr);
  doc.ApplyLoaded(doc, 1, list);
  doc.m_nSet = 1;
  doc.SaveDvx(dir.file("big.dvx"));
  const auto bytes = readBytes(dir.file("big.dvx"));
  ASSERT_EQ(bytes.size(), 126 + 80 * n);
  EXPECT_EQ(U32At(bytes, 0), 1u);
  EXPECT_EQ(U32At(bytes, 122), n);
  // The first record, the last record, a middle record and the neighbours 8191 and 8192 are
  // checked.
  for (std::size_t i : {std::size_t(0), std::size_t(8191), std::size_t(8192), std::size_t(40000), n - 1}) {
    // Within a record: kind at r + 4, A.x at r + 16, A.y at r + 24, and C.y at r + 56 + 16.
    const std::size_t r = 126 + 80 * i;
    EXPECT_EQ(U32At(bytes, r + 4), std::uint32_t(i % 3 == 0)) << i;
    EXPECT_EQ(F64At(bytes, r + 16), double(i)) << i;
    EXPECT_EQ(F64At(bytes, r + 24), -0.5 * double(i)) << i;
    EXPECT_EQ(F64At(bytes, r + 56 + 16), 1.0 / double(i + 1)) << i;
  }
  // The file written through the document must equal the in-memory encoding of the same settings,
  // index and list.
  EXPECT_EQ(bytes, EncodeDvx(doc, 1, list));

  CDrovani2Doc back(nullptr);
  back.LoadDvx(dir.file("big.dvx"));
  EXPECT_EQ(back.CurrentIndex(), 1);
  EXPECT_EQ(back.m_nSet, 1);
  {
    auto lock = back.Lock();
    EXPECT_TRUE(back.Current() == list);
  }
  auto cut = bytes;
  // Removing 40 bytes ends the file halfway through the last record.
  cut.resize(cut.size() - 40);
  writeFile(dir.file("cut.dvx"), cut);
  EXPECT_THROW(back.LoadDvx(dir.file("cut.dvx")), Error);
  // After the refused load, the n triangles from the earlier good load are still there.
  EXPECT_EQ(back.CurrentCount(), n);
}

TEST(DvxFile, RoundTripIsBitExactAndLeavesTheDocumentIdle) {
  TempDir dir;
  testing::TaskQueue ui;
  CDrovani2Doc doc(ui.Poster());
  doc.InsertPrototile(Prototile::Queen);
  // Each deflation posts its completion to the ui queue; WaitAndRun runs it before the next
  // deflation starts.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(doc.OnDeflate());
    ASSERT_TRUE(ui.WaitAndRun());
  }
  ASSERT_EQ(doc.CurrentIndex(), 1);  // the file must carry the index
  DocumentSettings& s = doc;
  s.m_nSet = 3;
  s.m_nMouseMode = 1;
  s.m_bGreenConwayP2 = 1;
  s.m_bRedConwayP3 = 1;
  s.m_bPrintFlag = 1;
  s.m_bRhombs = 1;
  s.m_bBorderLines = 0;
  // The smallest double above 7 survives only if all 64 bits are stored.
  s.m_dStripeWidth = std::nextafter(7.0, 8.0);
  s.m_crReserved3 = 0x123456;
  s.m_crRedP3 = 0xABCDEF;
  {
    TriangleList& w = doc.WorkList();  // not saved: only the current list is
    w.assign(3, CTriangle());
  }
  doc.SaveDvx(dir.file("a.dvx"));

  CDrovani2Doc other(ui.Poster());
  // This document starts with two pending exports, which the load must clear (checked at 187 and
  // 188).
  ASSERT_TRUE(other.OnNewDocument(0));
  other.RequestImageExport("/tmp/x.png");
  other.RequestPostScriptExport("/tmp/x.ps");
  other.LoadDvx(dir.file("a.dvx"));
  EXPECT_EQ(static_cast<const DocumentSettings&>(other), static_cast<const DocumentSettings&>(doc));
  EXPECT_EQ(other.CurrentIndex(), 1);
  {
    auto l1 = doc.Lock();
    auto l2 = other.Lock();
    ASSERT_EQ(other.Current().size(), doc.Current().size());
    // Comparing bit patterns also tells 0.0 from -0.0, which == would treat as equal.
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (std::size_t i = 0; i < doc.Current().size(); ++i) {
      const CTriangle &p = doc.Current()[i], &q = other.Current()[i];
      ASSERT_EQ(p.m_nKind, q.m_nKind);
      for (auto m : {&CTriangle::m_A, &CTriangle::m_B, &CTriangle::m_C}) {
        ASSERT_EQ(bits((p.*m).x), bits((q.*m).x));
        ASSERT_EQ(bits((p.*m).y), bits((q.*m).y));
      }
    }
  }
  EXPECT_EQ(other.m_bExportImage, 0);
  EXPECT_EQ(other.m_bExportPostScript, 0);
  EXPECT_TRUE(other.IsDeflateEnabled());
  EXPECT_FALSE(other.IsWorkerBusy());
  other.SaveDvx(dir.file("b.dvx"));
  // A byte-identical second save shows that nothing changed in the load.
  EXPECT_EQ(readBytes(dir.file("a.dvx")), readBytes(dir.file("b.dvx")));
}

TEST(DvxFile, StoredBusyAndDisabledFlagsCannotHangTheNextCommand) {
  TempDir dir;
  testing::TaskQueue ui;
  CDrovani2Doc doc(ui.Poster());
  doc.InsertPrototile(Prototile::Sun);
  doc.SaveDvx(dir.file("a.dvx"));
  auto b = readBytes(dir.file("a.dvx"));
  // Offset 60 is field 15 (Deflate enabled) and offset 64 is field 16 (busy), in the order listed
  // in the first test.
  PutU32(b, 60, 0);  // Deflate disabled
  PutU32(b, 64, 1);  // worker busy
  writeFile(dir.file("a.dvx"), b);
  CDrovani2Doc loaded(ui.Poster());
  loaded.LoadDvx(dir.file("a.dvx"));
  EXPECT_FALSE(loaded.IsWorkerBusy());
  EXPECT_TRUE(loaded.IsDeflateEnabled());
  // With busy cleared and Deflate enabled, the deflation below completes on one WaitAndRun.
  loaded.InsertPrototile(Prototile::Star);  // would wait for an acknowledgement that never comes
  ASSERT_TRUE(loaded.OnDeflate());
  ASSERT_TRUE(ui.WaitAndRun());
  EXPECT_EQ(loaded.CurrentCount(), 20u);
}

// A named change applied in place to a copy of a good file.
struct Damage {
  const char* name;
  void (*apply)(std::vector<std::uint8_t>&);
};

// "count beyond the file" asks for 11 records, which would need 122 + 880 = 1002 bytes, while only
// 922 are present.
const Damage kDamages[] = {
    {"empty file", [](auto& b) { b.clear(); }},
    {"truncated header", [](auto& b) { b.resize(60); }},
    {"no count", [](auto& b) { b.resize(121); }},
    {"truncated record", [](auto& b) { b.resize(b.size() - 1); }},
    {"count beyond the file", [](auto& b) { b[120] = 11; }},
    {"hostile six-byte count",
     [](auto& b) {
       // 0xFFFF selects the four-byte count. The inserted count 0x7FFFFFFF would need about 172 GB
       // of records against 800 present bytes, so the reader must refuse it without reserving that
       // much memory.
       b[120] = b[121] = 0xFF;
       b.insert(b.begin() + 122, {0xFF, 0xFF, 0xFF, 0x7F});
     }},
    {"current index 2", [](auto& b) { PutU32(b, 4, 2); }},
    {"both indices 0",
     [](auto& b) {
       // The current and work lists both claim index 0.
       PutU32(b, 4, 0);
       PutU32(b, 8, 0);
     }},
    {"both indices 1",
     [](auto& b) {
       PutU32(b, 4, 1);
       PutU32(b, 8, 1);
     }},
    {"negative index", [](auto& b) { PutU32(b, 4, 0xFFFFFFFF); }},
    {"set 0", [](auto& b) { PutU32(b, 0, 0); }},
    {"set 4", [](auto& b) { PutU32(b, 0, 4); }},
    {"page width 0", [](auto& b) { PutU32(b, 12, 0); }},
    {"negative page height", [](auto& b) { PutU32(b, 16, 0xFFFFFF00); }},
    {"huge page width", [](auto& b) { PutU32(b, 12, 0x7FFFFFFF); }},
    {"NaN stripe width", [](auto& b) { PutF64(b, 112, std::numeric_limits<double>::quiet_NaN()); }},
    {"infinite stripe width", [](auto& b) { PutF64(b, 112, std::numeric_limits<double>::infinity()); }},
    {"huge stripe width", [](auto& b) { PutF64(b, 112, 1e300); }},
    {"negative stripe width", [](auto& b) { PutF64(b, 112, -1); }},
    {"kind 2", [](auto& b) { PutU32(b, 126, 2); }},
    {"NaN corner", [](auto& b) { PutF64(b, 138, std::numeric_limits<double>::quiet_NaN()); }},
    {"huge corner", [](auto& b) { PutF64(b, 122 + 80 * 9 + 8 + 24 * 2 + 16, -1e200); }},
};

TEST(DvxFile, DamagedFilesAreRejectedAndNothingIsLost) {
  TempDir dir;
  testing::TaskQueue ui;
  CDrovani2Doc source(ui.Poster());
  source.InsertPrototile(Prototile::Jack);
  source.SaveDvx(dir.file("good.dvx"));
  const auto good = readBytes(dir.file("good.dvx"));
  ASSERT_EQ(good.size(), 922u);
  // The undamaged file decodes, so each failure below comes from its own damage.
  ASSERT_NO_THROW(DecodeDvx(good));

  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    auto bytes = good;
    d.apply(bytes);
    const std::string path = dir.file("bad.dvx");
    writeFile(path, bytes);

    // The set and fill are changed from their defaults, so a load that partly applied the damaged
    // file would alter the snapshot taken next.
    CDrovani2Doc doc(ui.Poster());
    doc.InsertPrototile(Prototile::King);
    doc.m_nSet = 3;
    doc.m_bFill = 1;
    const DocumentSettings before = doc;
    const TriangleList trianglesBefore = doc.Current();
    try {
      doc.LoadDvx(path);
      // Reached only if the damaged file was accepted.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      // the file and what is wrong with it
      EXPECT_EQ(std::string(e.what()).rfind("The file " + path + " is damaged or is not a Drovani 2 document: ", 0), 0u)
          << e.what();
      // The fixed prefix is 9 + 44 = 53 characters plus the path, so this requires a reason of at
      // least 8 characters.
      EXPECT_GT(std::strlen(e.what()), path.size() + 60) << e.what();
    }
    EXPECT_EQ(static_cast<const DocumentSettings&>(doc), before);
    EXPECT_EQ(doc.Current(), trianglesBefore);
    EXPECT_TRUE(doc.IsDeflateEnabled());
    // Loading must not modify the file it read.
    EXPECT_EQ(readBytes(path), bytes);  // the file itself is left as it was
  }
}

TEST(DvxFile, AHugeFileIsReadOnlyAsFarAsItsCountGoes) {
  TempDir dir;
  CDrovani2Doc source(nullptr);
  source.InsertPrototile(Prototile::Star);
  source.SaveDvx(dir.file("star.dvx"));
  auto bytes = readBytes(dir.file("star.dvx"));
  ASSERT_EQ(bytes.size(), 922u);
  // A terabyte of zeros after the ten records (sparse: no disk space), far beyond memory.
  const std::string path = dir.file("huge.dvx");
  writeFile(path, bytes);
  // Extends the file to 2^40 bytes of zeros after the ten records.
  std::filesystem::resize_file(path, std::uintmax_t(1) << 40);
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Ace);
  // Only the bytes covered by the count are read; the trailing zeros are ignored.
  doc.LoadDvx(path);
  EXPECT_EQ(doc.Current(), source.Current());
  // The same with a count of zero triangles and a damaged set: a message, the document kept.
  PutU32(bytes, 0, 0);
  bytes.resize(122);
  bytes[120] = bytes[121] = 0;
  writeFile(path, bytes);
  std::filesystem::resize_file(path, std::uintmax_t(1) << 40);
  EXPECT_THROW(doc.LoadDvx(path), Error);
  // The ten star triangles from the previous successful load remain.
  EXPECT_EQ(doc.CurrentCount(), 10u);
}

TEST(DvxFile, MissingFilesAndFoldersGiveAMessage) {
  TempDir dir;
  CDrovani2Doc doc(nullptr);
  doc.InsertPrototile(Prototile::Ace);
  // each message names the file once, with the reason
  const struct {
    std::function<void()> act;
    std::string message;
  } failures[] = {
      {[&] { doc.LoadDvx(dir.file("none.dvx")); },
       "Cannot open the file " + dir.file("none.dvx") + ": No such file or directory."},
      {[&] { doc.LoadDvx(dir.path().string()); }, "Cannot open the file " + dir.path().string() + ": it is a folder."},
      {[&] { doc.SaveDvx(dir.file("no/such/folder/a.dvx")); },
       "Cannot write the file " + dir.file("no/such/folder/a.dvx") + ": No such file or directory."},
  };
  // Every action must throw an Error whose text matches exactly; one that returns normally is
  // reported as a failure.
  for (const auto& f : failures) {
    try {
      f.act();
      ADD_FAILURE() << "no failure for " << f.message;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), f.message);
    }
  }
  // The failed opens and the failed save leave Ace's six triangles in place.
  EXPECT_EQ(doc.CurrentCount(), 6u);
  // Saving over a file replaces it and leaves no temporary file behind.
  doc.SaveDvx(dir.file("a.dvx"));
  const auto before = readBytes(dir.file("a.dvx"));
  doc.InsertPrototile(Prototile::Sun);
  doc.SaveDvx(dir.file("a.dvx"));
  EXPECT_EQ(readBytes(dir.file("a.dvx")).size(), 922u);
  EXPECT_NE(readBytes(dir.file("a.dvx")), before);
  int files = 0;
  // Counts every entry in the folder; one entry means the save left no extra file beside a.dvx.
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace drovani2

// The archive's byte layout, its end-of-file errors, raw access mixed with values, and atomic saving
// that leaves the old file intact on every failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/atomic_save.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"

namespace {

namespace fs = std::filesystem;

class ArchiveTest : public testing::Test {
 protected:
  fs::path path(const std::string& name) const { return dir_ / name; }
  static std::string contents(const fs::path& p) { return figures::test::readFile(p); }
  int tempFiles() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) n += e.path().filename().string().rfind(".", 0) == 0;
    return n;
  }
  figures::test::TempDir tmp_{"archive"};
  const fs::path dir_ = tmp_.path();
};

TEST_F(ArchiveTest, ValuesAreLittleEndianAndReadBackExactly) {
  archive::atomicSave(path("doc"), [](archive::Writer& w) {
    w.writeInt32(-2);
    w.writeUInt32(0x11223344);
    w.writeUInt16(0xABCD);
    w.writeUInt8(0x7F);
    w.writeDouble(1.0);
    w.writeColorRef(0x00FF8001);  // red 1, green 0x80, blue 0xFF
    w.writeDouble(-0.1);
  });
  const std::string expected = std::string(
                                   "\xFE\xFF\xFF\xFF"
                                   "\x44\x33\x22\x11"
                                   "\xCD\xAB"
                                   "\x7F",
                                   11) +
                               std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8) + std::string("\x01\x80\xFF\x00", 4);
  std::string got = contents(path("doc"));
  ASSERT_EQ(got.size(), expected.size() + 8);
  EXPECT_EQ(got.substr(0, expected.size()), expected);

  archive::Reader r(path("doc"));
  EXPECT_EQ(r.readInt32(), -2);
  EXPECT_EQ(r.readUInt32(), 0x11223344u);
  EXPECT_EQ(r.readUInt16(), 0xABCD);
  EXPECT_EQ(r.readUInt8(), 0x7F);
  EXPECT_EQ(r.readDouble(), 1.0);
  EXPECT_EQ(r.readColorRef(), 0x00FF8001u);
  EXPECT_EQ(r.readDouble(), -0.1);  // bit for bit
  EXPECT_TRUE(r.atEnd());
}

TEST_F(ArchiveTest, EndOfFileInsideAValueIsAnError) {
  { std::ofstream(path("short"), std::ios::binary) << std::string("\x01\x02\x03", 3); }
  archive::Reader r(path("short"));
  EXPECT_EQ(r.readUInt16(), 0x0201);
  EXPECT_FALSE(r.atEnd());
  try {
    r.readUInt32();
    FAIL() << "no error";
  } catch (const archive::Error& e) {
    EXPECT_EQ(e.kind(), archive::Error::Kind::EndOfFile);
    EXPECT_NE(std::string(e.what()).find("short"), std::string::npos) << e.what();
  }
  // A damaged count asking for far more than the file holds fails without allocating it.
  r.seek(0);
  EXPECT_THROW(r.readBytes(std::numeric_limits<std::size_t>::max() / 2), archive::Error);
  // A file that cannot be opened is reported through the common base, naming the file.
  try {
    archive::Reader missing(path("missing"));
    FAIL() << "no error";
  } catch (const figures::Error& e) {
    EXPECT_EQ(e.path(), path("missing").string());
    EXPECT_EQ(e.userMessage(), e.what());
  }
  EXPECT_EQ(archive::Error::badFormat().kind(), archive::Error::Kind::BadFormat);
  EXPECT_STREQ(archive::Error::badFormat().what(), "Unexpected file format.");
}

// A document writes an image straight into the file and then its values; reading mixes the two the
// same way, and a reader that finds no image can give the bytes back by seeking.
TEST_F(ArchiveTest, RawAccessMixesWithValues) {
  archive::atomicSave(path("doc"), [](archive::Writer& w) {
    std::fputs("BMxx", w.file());  // straight into the file underneath
    w.writeUInt32(42);
    w.writeRaw(std::vector<std::uint8_t>{9, 8});
    EXPECT_EQ(w.position(), 10u);
  });
  archive::Reader r(path("doc"));
  char magic[4];
  ASSERT_EQ(std::fread(magic, 1, 4, r.file()), 4u);
  EXPECT_EQ(std::string(magic, 4), "BMxx");
  EXPECT_EQ(r.readUInt32(), 42u);
  EXPECT_EQ(r.readBytes(2), (std::vector<std::uint8_t>{9, 8}));
  r.seek(4);
  EXPECT_EQ(r.position(), 4u);
  EXPECT_EQ(r.readUInt32(), 42u);
  std::uint8_t buf[8];
  EXPECT_EQ(r.readSome(buf, sizeof buf), 2u);
}

TEST_F(ArchiveTest, FailedSavesLeaveTheOldFile) {
  { std::ofstream(path("doc")) << "OLD"; }
  // The document's own code fails half-way.
  EXPECT_THROW(archive::atomicSave(path("doc"),
                                   [](archive::Writer& w) {
                                     w.writeUInt32(1);
                                     throw std::runtime_error("stop");
                                   }),
               std::runtime_error);
  EXPECT_EQ(contents(path("doc")), "OLD");
  EXPECT_EQ(tempFiles(), 0);

  // The disk fills up (the file size limit stands in for it).
  bool threw = false;
  try {
    const figures::test::FileSizeLimit full(4096);
    archive::atomicSave(path("doc"), [](archive::Writer& w) {
      std::vector<std::uint8_t> block(100000, 1);
      w.writeRaw(block);
    });
  } catch (const archive::Error& e) {
    threw = e.kind() == archive::Error::Kind::Io;
  }
  EXPECT_TRUE(threw) << "a full disk was reported as success";
  EXPECT_EQ(contents(path("doc")), "OLD");
  EXPECT_EQ(tempFiles(), 0);

  // A folder that does not exist, and a target that is a folder.
  EXPECT_THROW(archive::atomicSave(path("none") / "doc", [](archive::Writer&) {}), archive::Error);
  fs::create_directory(path("folder"));
  EXPECT_THROW(archive::atomicSave(path("folder"), [](archive::Writer& w) { w.writeUInt8(1); }), archive::Error);
  EXPECT_TRUE(fs::is_directory(path("folder")));
  EXPECT_EQ(tempFiles(), 0);
}

TEST_F(ArchiveTest, SavingThroughALinkReplacesItsTarget) {
  { std::ofstream(path("real")) << "OLD"; }
  fs::permissions(path("real"), fs::perms(0640));
  fs::create_symlink(path("real"), path("link"));
  archive::atomicSave(path("link"), [](archive::Writer& w) { w.writeRaw("NEW", 3); });
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_EQ(contents(path("real")), "NEW");
  EXPECT_EQ(fs::status(path("real")).permissions(), fs::perms(0640));  // the old file's mode is kept
}

}  // namespace

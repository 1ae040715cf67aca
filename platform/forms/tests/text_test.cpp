// Numbers as typed and the small file helpers.
#include <unistd.h>

#include <gtest/gtest.h>
#include <clocale>
#include <filesystem>
#include <fstream>

#include "forms/numbers.h"
#include "forms/textfile.h"
#include "killed_save.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"

namespace forms {
namespace {

TEST(Numbers, WholeNumbers) {
  struct {
    const char* text;
    std::optional<int> v;
  } cases[] = {{"0", 0},
               {"  42 ", 42},
               {"-7", -7},
               {"+7", 7},
               {"2147483647", 2147483647},
               {"-2147483648", -2147483647 - 1},
               {"2147483648", std::nullopt},
               {"", std::nullopt},
               {"-", std::nullopt},
               {"3.0", std::nullopt},
               {"1e3", std::nullopt},
               {"12a", std::nullopt},
               {"99999999999999", std::nullopt}};
  for (auto c : cases) EXPECT_EQ(parseInt(c.text), c.v) << c.text;
}

TEST(Numbers, AnyNumberOfLeadingZeros) {
  struct {
    const char* text;
    std::optional<int> v;
  } cases[] = {{"00000000000010", 10},
               {"-000000000000000000000007", -7},
               {"+0000000000000000", 0},
               {"0000000000002147483647", 2147483647},
               {"0000000000002147483648", std::nullopt},
               {"000000000000000000000000000000x", std::nullopt},
               {"00000000000000099999999999", std::nullopt}};
  for (auto c : cases) EXPECT_EQ(parseInt(c.text), c.v) << c.text;
  // The line as a data file holds it.
  auto lines = readTextLines(FORMS_FIXTURES "/leading-zeros.txt", 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(parseInt(lines[0]), 10);
}

TEST(Numbers, DecimalSeparatorOfEitherKind) {
  for (char sep : {'.', ','}) {
    EXPECT_EQ(parseFloat("2,1", sep), 2.1);
    EXPECT_EQ(parseFloat("-3.7", sep), -3.7);
    EXPECT_EQ(parseFloat(" 90 ", sep), 90.0);
    EXPECT_EQ(parseFloat(",5", sep), 0.5);
    EXPECT_EQ(parseFloat("1e2", sep), 100.0);
    for (const char* bad : {"", "1,2,3", "1.2.3", "inf", "nan", "0x10", "1e", "1e999", ",", "--1"})
      EXPECT_FALSE(parseFloat(bad, sep)) << bad;
  }
  EXPECT_EQ(formatFloat(2.5, ','), "2,5");
  EXPECT_EQ(decimalSeparatorOf("C"), '.');
  EXPECT_EQ(decimalSeparatorOf("no_SUCH.locale"), '.');
  std::setlocale(LC_NUMERIC, "C");  // as the programs run: the user's separator is still found
  EXPECT_EQ(localeDecimalSeparator(), decimalSeparatorOf(""));
  EXPECT_EQ(formatFloat(-3.7, '.'), "-3.7");
}

// Reading a file, or failing to find it, removes what a killed save left in its folder: a temporary
// named by the atomic writer whose writer is gone. A live writer's stays.
TEST(TextFiles, ReadingRemovesWhatAKilledSaveLeftInTheFolder) {
  const figures::test::TempDir tmp("forms-swept");
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "the file is there" : "the file is missing");
    const auto stale = figures::test::leaveTemporaryOf(tmp.path() / "a.slc");
    const auto live = figures::test::leaveTemporaryOf(tmp.path() / "a.slc", ::getpid());
    const std::string doc = (tmp.path() / (present ? "a.slc" : "b.slc")).string();
    if (present) figures::test::writeFile(doc, std::string("1\r\n"));
    if (present) EXPECT_EQ(readTextLines(doc, 10).size(), 1u);
    else EXPECT_THROW(readTextLines(doc, 10), FileError);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
  }
}

TEST(TextFiles, LinesAtomicWriteAndExtensions) {
  const figures::test::TempDir tmp("forms-text");
  const auto& dir = tmp.path();
  std::string p = (dir / "a.txt").string();
  writeFileAtomic(p, joinCrlf({"one", "", "three"}));
  auto lines = readTextLines(p, 10);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "", "three"}));
  EXPECT_EQ(readTextLines(p, 2).size(), 2u);
  std::ofstream(p, std::ios::binary | std::ios::trunc) << "x\ny\r\nz";
  EXPECT_EQ(readTextLines(p, 10), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_THROW(readTextLines(p, 10, 3), FileError);
  // A UTF-8 byte-order mark is no part of the first line; CR alone ends a line as well.
  struct {
    const char* bytes;
    std::vector<std::string> lines;
  } endings[] = {{"\xEF\xBB\xBF"
                  "7\r\n8\r\n",
                  {"7", "8"}},
                 {"\xEF\xBB\xBF", {}},
                 {"a\rb\rc", {"a", "b", "c"}},
                 {"a\r\rb\r", {"a", "", "b"}},
                 {"\xEF\xBB\xBF"
                  "a\r\nb\rc\nd",
                  {"a", "b", "c", "d"}},
                 {"a\xEF\xBB\xBF\n", {"a\xEF\xBB\xBF"}}};
  for (const auto& e : endings) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << e.bytes;
    EXPECT_EQ(readTextLines(p, 10), e.lines) << e.bytes;
  }
  // A first line that begins with the mark itself is written so that it reads back the same.
  const std::vector<std::string> marked{
      "\xEF\xBB\xBF"
      "a",
      "b"};
  writeFileAtomic(p, joinCrlf(marked));
  EXPECT_EQ(readTextLines(p, 10), marked);
  EXPECT_THROW(writeFileAtomic((dir / "no" / "b").string(), "x"), FileError);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left
}

// A replaced file keeps its mode and stays where a link points; a write that fails on a full disk
// leaves the old file as it was and no temporary.
TEST(TextFiles, AtomicWriteKeepsModeAndLinkAndSurvivesAFullDisk) {
  namespace fs = std::filesystem;
  const figures::test::TempDir tmp("forms-keep");
  const auto& dir = tmp.path();
  const std::string real = (dir / "real.txt").string(), link = (dir / "link.txt").string();
  writeFileAtomic(real, "old");
  fs::permissions(real, fs::perms(0604));
  fs::create_symlink(real, link);
  writeFileAtomic(link, "new");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::status(real).permissions(), fs::perms(0604));
  EXPECT_EQ(readTextLines(real, 10), std::vector<std::string>{"new"});

  bool threw = false;
  try {
    const figures::test::FileSizeLimit full(4096);
    AtomicFileWriter out(real);
    for (int i = 0; i < 1000; ++i) out.line(std::string(100, 'x'));
    out.commit();
  } catch (const FileError& e) {
    threw = e.op() == FileError::Op::Write && !e.reason().empty();
  }
  EXPECT_TRUE(threw) << "a full disk was reported as success";
  EXPECT_EQ(readTextLines(real, 10), std::vector<std::string>{"new"});
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 2);  // the file and the link
}

}  // namespace
}  // namespace forms

#include "kalmetra/ui/core/document_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "archive/atomic_save.h"
#include "errors/error.h"
#include "kalmetra/ui/core/state.h"

namespace kalmetra {
namespace {

// No document is larger: the largest motif's image and the fields.
constexpr std::uintmax_t kMaxDocument = std::uintmax_t(kMaxDibPixels) * 4 + (1u << 20);

void readAt(std::ifstream& in, std::uint64_t at, std::span<std::uint8_t> out, const std::string& path) {
  in.seekg(std::streamoff(at));
  if (!in.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size())))
    throw figures::Error("Soubor nelze přečíst.", path);
}

}  // namespace

std::vector<std::uint8_t> readDocumentFile(const std::string& path) {
  archive::removeStaleTemporariesBeside(path);  // what killed saves left there
  // only a regular file: a named pipe would block the program waiting for a writer
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw figures::Error("Soubor nelze otevřít: není to soubor.", path);
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) throw figures::Error("Soubor nelze otevřít.", path);
  if (size > kMaxDocument) throw figures::Error("Soubor je příliš velký.", path);
  std::vector<std::uint8_t> head(std::size_t(std::min<std::uintmax_t>(size, CGrid::kHeadBytes)));
  std::vector<std::uint8_t> tail(std::size_t(std::min<std::uintmax_t>(size, CGrid::kFieldBytes + kToolStateBytes)));
  readAt(in, 0, head, path);
  readAt(in, size - tail.size(), tail, path);
  try {
    CGrid::CheckFrame(head, tail, size, kToolStateBytes, defaultCellFor);
  } catch (const CGridError& e) {
    throw figures::Error(e.what(), path);
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  readAt(in, 0, bytes, path);
  return bytes;
}

bool loadDocument(std::span<const std::uint8_t> bytes, CGrid& grid, std::uint32_t& toolState) {
  // the grid refuses damaged parts (sizes, group codes past the name table) and changes nothing
  bool reset = false;
  const std::size_t consumed = grid.Load(bytes, kToolStateBytes, defaultCellFor, &reset);
  if (consumed + kToolStateBytes != bytes.size())
    throw figures::Error("Soubor je zkrácený nebo to není dokument programu Kalmetra.");
  toolState = ReadLE32(bytes.data() + consumed);
  return reset;
}

std::string cellResetMessage(const std::string& path) {
  return "Buňku mřížky v dokumentu „" + path +
         "“ nelze nakreslit, proto byla nahrazena výchozí buňkou mřížky. Motiv a ostatní nastavení dokumentu "
         "zůstaly zachovány.";
}

}  // namespace kalmetra

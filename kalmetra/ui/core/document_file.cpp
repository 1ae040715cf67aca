/*
 * Reads Kalmetra documents from disk, loads them into a grid and words their failures.
 * readDocumentFile first requires a regular file no larger than kMaxDocument. It then reads only
 * the head and the tail so that CGrid::CheckFrame can refuse a bad frame, and only after that
 * reads the whole file. loadDocument passes those bytes to CGrid::Load and takes the trailing
 * tool-state word. Refusals here are raised as figures::Error, and openFailureMessage turns a
 * caught exception into the user's sentence through failureReason.
 */
#include "kalmetra/ui/core/document_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "archive/atomic_save.h"
#include "errors/error.h"
#include "kalmetra/ui/core/failure.h"
#include "kalmetra/ui/core/state.h"

namespace kalmetra {
namespace {

// No document is larger: the largest motif's image and the fields.
constexpr std::uintmax_t kMaxDocument = std::uintmax_t(kMaxDibPixels) * 4 + (1u << 20);

// Seeks to an absolute offset and fills `out` completely; a failed seek or a short read, for
// example when the file shrank after its size was taken, throws with the path.
void readAt(std::ifstream& in, std::uint64_t at, std::span<std::uint8_t> out, const std::string& path) {
  in.seekg(std::streamoff(at));
  if (!in.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size())))
    throw figures::Error("Soubor nelze přečíst.", path);
}

// The words for what the system refused, in the program's language where it is a common one.
std::string systemReason(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR: return "Soubor neexistuje.";
    case EACCES:
    case EPERM: return "K souboru nemáte přístup.";
    case ELOOP: return "Soubor je smyčka symbolických odkazů.";
    case ENAMETOOLONG: return "Název souboru je příliš dlouhý.";
    // Any other code keeps its number in the text, so an unusual refusal can still be told apart.
    default: return "Systém soubor odmítl otevřít (chyba " + std::to_string(code) + ").";
  }
}

// The status call's own error takes precedence, then a missing path, then a directory; a pipe,
// socket or device gets the generic sentence.
std::string whyNotAFile(const std::filesystem::file_status& status, const std::error_code& ec) {
  if (ec) return systemReason(ec.value());
  if (status.type() == std::filesystem::file_type::not_found) return systemReason(ENOENT);
  if (status.type() == std::filesystem::file_type::directory) return "Je to složka, ne soubor.";
  return "Není to obyčejný soubor.";
}

}  // namespace

std::vector<std::uint8_t> readDocumentFile(const std::string& path) {
  archive::removeStaleTemporariesBeside(path);  // what killed saves left there
  // only a regular file: a named pipe would block the program waiting for a writer
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) throw figures::Error(whyNotAFile(status, ec), path);
  // The size is taken before the stream opens; a file that changes afterwards is caught later by
  // readAt's short read.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) throw figures::Error(ec ? systemReason(ec.value()) : systemReason(errno), path);
  // Checked before any byte is read, so an oversized file costs only the size query.
  if (size > kMaxDocument) throw figures::Error("Soubor je příliš velký.", path);
  // Both buffers are capped by the file size, so on a short file the two spans overlap or come up
  // short, and CheckFrame decides.
  std::vector<std::uint8_t> head(std::size_t(std::min<std::uintmax_t>(size, CGrid::kHeadBytes)));
  std::vector<std::uint8_t> tail(std::size_t(std::min<std::uintmax_t>(size, CGrid::kFieldBytes + kToolStateBytes)));
  readAt(in, 0, head, path);
  // Cannot underflow, since tail is never longer than size.
  readAt(in, size - tail.size(), tail, path);
  // Engine errors are rethrown with the path attached, so the user's message names the file.
  try {
    CGrid::CheckFrame(head, tail, size, kToolStateBytes, defaultCellFor);
  } catch (const EngineError& e) {
    throw figures::Error(e.what(), path);
  }
  // The second read starts again at offset 0, so the head and tail bytes are read twice.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  readAt(in, 0, bytes, path);
  return bytes;
}

bool loadDocument(std::span<const std::uint8_t> bytes, CGrid& grid, std::uint32_t& toolState) {
  // the grid refuses damaged parts (sizes, group codes past the name table) and changes nothing
  bool reset = false;
  const std::size_t consumed = grid.Load(bytes, kToolStateBytes, defaultCellFor, &reset);
  // The document is exactly the grid part plus the 4-byte word, so trailing bytes and a grid part
  // running into the word are both refused.
  if (consumed + kToolStateBytes != bytes.size())
    throw figures::Error("Soubor je zkrácený nebo to není dokument programu Kalmetra.");
  // The word is little-endian and starts right after the grid part.
  toolState = ReadLE32(bytes.data() + consumed);
  return reset;
}

std::string openFailureMessage(const std::string& path, const std::exception& e) {
  return "Soubor „" + path + "“ nelze otevřít. " + failureReason(e);
}

std::string cellResetMessage(const std::string& path) {
  return "Buňku mřížky v dokumentu „" + path +
         "“ nelze nakreslit, proto byla nahrazena výchozí buňkou mřížky. Motiv a ostatní nastavení dokumentu "
         "zůstaly zachovány.";
}

}  // namespace kalmetra

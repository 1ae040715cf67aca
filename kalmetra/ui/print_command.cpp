/*
 * Loads a pattern document into a grid, sets it up as its window would show it, and prints its
 * page into a PDF beside it. Load and print failures each end with one message on standard error
 * and exit status 1.
 */
#include "kalmetra/ui/print_command.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "docview/services.h"
#include "errors/error.h"
#include "kalmetra/ui/core/document_file.h"
#include "kalmetra/ui/core/failure.h"
#include "kalmetra/ui/core/print_page.h"
#include "kalmetra/ui/core/state.h"

namespace kalmetra {

std::optional<std::string> printArgument(int argc, char** argv) {
  // The flag needs a following argument, so a trailing "/p" is ignored; the first matching flag
  // wins.
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "/p" || a == "-p") return std::string(argv[i + 1]);
  }
  return std::nullopt;
}

int printCommand(const std::string& file) {
  const auto fail = [](const std::string& why) {
    std::fprintf(stderr, "kalmetra: %s\n", why.c_str());
    return 1;
  };
  CGrid grid;
  // Receives the saved tool-state bits; only the colour-copies bit is used here.
  std::uint32_t word = 0;
  try {
    if (loadDocument(readDocumentFile(file), grid, word))
      std::fprintf(stderr, "kalmetra: %s\n", cellResetMessage(file).c_str());
  } catch (const std::exception& e) {
    return fail(openFailureMessage(file, e));
  }
  // as the document's window would show it
  grid.ResumeAppliedGroup();
  grid.SetColourCopies((word & toolstate::kColourCopies) != 0);
  // For example "a/b.kal" becomes "a/b.pdf"; a name without an extension gets ".pdf" added.
  const std::string out = std::filesystem::path(file).replace_extension(".pdf").string();
  try {
    docview::printPageToPdf(out, [&grid](paint::DC& dc, paint::Rect page) {
      drawPrintPage(grid, dc, page);
      // an empty page is no print of the pattern
      if (grid.Motif().m_bTooLarge) throw figures::Error(kTooLargeMessage);
    });
  } catch (const std::exception& e) {
    // the page writer names the file it could not write
    const auto* error = dynamic_cast<const figures::Error*>(&e);
    // An error carrying a path is taken as the PDF write failing; any other error is reported
    // against the document.
    if (error && !error->path().empty()) return fail("Tisk selhal: soubor „" + error->path() + "“ nelze zapsat.");
    return fail("Tisk dokumentu „" + file + "“ selhal: " + failureReason(e));
  }
  return 0;
}

}  // namespace kalmetra

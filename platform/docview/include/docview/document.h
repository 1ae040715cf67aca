#pragma once
// A document whose file is a byte image built and parsed by the program; saving writes a temporary
// file beside the target and renames it over, so a failed save loses nothing.
#include <cstdint>
#include <string>
#include <vector>

#include <wx/docview.h>

#include "docview/commands.h"

namespace docview {

class Document : public wxDocument, public CommandTarget {
 public:
  Document();

  virtual std::vector<std::uint8_t> storeFile() const = 0;
  // Parses a whole file. A file it refuses throws figures::Error, whose userMessage() says why in the
  // program's words, and leaves the document as it was.
  virtual void loadFile(const std::vector<std::uint8_t>& bytes) = 0;
  // Larger files are refused before they are read.
  virtual std::uintmax_t maxFileBytes() const { return std::uintmax_t(256) << 20; }

  bool OnNewDocument() override;
  bool OnOpenDocument(const wxString& file) override;
  // Closing a modified document asks "Save changes to NAME?" (yes saves, no drops, cancel keeps it
  // open) through messageBox, so tests answer it through the message hook.
  bool OnSaveModified() override;
  // Writes a named document every time, modified or not (wx's Save skips an unmodified one); an
  // unnamed one goes to SaveAs.
  bool Save() override;
  // Asks for a name with the filter of fileFilter() (chooseSavePath: the type's extension added).
  bool SaveAs() override;

 protected:
  bool DoSaveDocument(const wxString& file) override;
  bool DoOpenDocument(const wxString& file) override;
  void initialUpdateViews();
  // Says why the file was refused, with the document's windows out of sight.
  void refuse(const wxString& text);
};

// The file dialogs' filter for a template, "Description (*.ext)|*.ext", the pattern shown once even
// when the description already names it.
wxString fileFilter(const wxDocTemplate& t);

// Writes bytes to path through a temporary file and a rename; throws archive::Error on failure.
void atomicWrite(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace docview

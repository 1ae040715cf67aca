/*
 * Holds one pattern's lattice model (m_grid) and its tool-state word, and moves both to and from a
 * file. Saving writes the grid's own bytes and then the word. Loading hands the bytes to
 * loadDocument, which fills both and reports whether a cell had to be replaced. DoOpenDocument
 * turns any read or load exception into a refusal. OnOpenDocument marks a document with a replaced
 * cell as modified and tells the user afterwards. Views report their edits through changed, which
 * repaints every view of the document.
 */
#include "kalmetra/ui/kalmetra_doc.h"

#include <wx/app.h>

#include "docview/services.h"
#include "docview/view.h"
#include "kalmetra/ui/core/document_file.h"
#include "kalmetra/ui/core/state.h"

namespace kalmetra {

wxIMPLEMENT_DYNAMIC_CLASS(CKalmetraDoc, wxDocument);

CKalmetraDoc::CKalmetraDoc() = default;

bool CKalmetraDoc::OnNewDocument() {
  // A new document starts from the kNewDocument word rather than whatever the member held before.
  m_nToolState = kalmetra::toolstate::kNewDocument;
  return docview::Document::OnNewDocument();
}

std::vector<std::uint8_t> CKalmetraDoc::storeFile() const {
  std::vector<std::uint8_t> out;
  m_grid.Store(out);
  // The word follows the grid's bytes, so a reader must consume the grid first.
  PutLE32(out, m_nToolState);
  return out;
}

void CKalmetraDoc::loadFile(const std::vector<std::uint8_t>& bytes) {
  // m_bCellReset is overwritten by each load, so it always describes the last file read.
  m_bCellReset = kalmetra::loadDocument(bytes, m_grid, m_nToolState);
}

bool CKalmetraDoc::DoOpenDocument(const wxString& file) {
  const std::string path(file.utf8_str());
  std::string why;
  try {
    loadFile(kalmetra::readDocumentFile(path));
  } catch (const std::exception& e) {
    why = kalmetra::openFailureMessage(path, e);
  }
  // The message is built inside the catch but shown after it, once the exception and the file's
  // bytes are gone.
  if (why.empty()) return true;
  refuse(wxString::FromUTF8(why));
  return false;
}

bool CKalmetraDoc::OnOpenDocument(const wxString& file) {
  if (!docview::Document::OnOpenDocument(file)) return false;
  if (m_bCellReset) {
    // the file on disk still holds the cell that cannot be drawn
    Modify(true);
    const wxString text = wxString::FromUTF8(kalmetra::cellResetMessage(std::string(file.utf8_str())));
    // once the opened document's window is up
    wxTheApp->CallAfter(
        [text] { docview::messageBox(text, "Kalmetra", wxOK | wxICON_INFORMATION, wxTheApp->GetTopWindow()); });
  }
  return true;
}

void CKalmetraDoc::changed(wxView* sender, bool modified) {
  if (modified) Modify(true);
  // UpdateAllViews skips the sender. The sender is therefore redrawn at once here when it is a
  // PaintView. With modified false the views only repaint.
  UpdateAllViews(sender);
  if (auto* v = dynamic_cast<docview::PaintView*>(sender)) v->redrawNow();
}

}  // namespace kalmetra

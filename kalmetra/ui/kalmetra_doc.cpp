#include "kalmetra/ui/kalmetra_doc.h"

#include "docview/view.h"
#include "errors/error.h"
#include "kalmetra/ui/core/state.h"

wxIMPLEMENT_DYNAMIC_CLASS(CKalmetraDoc, wxDocument);

CKalmetraDoc::CKalmetraDoc() = default;

bool CKalmetraDoc::OnNewDocument() {
  m_nToolState = kalmetra::toolstate::kNewDocument;
  return docview::Document::OnNewDocument();
}

std::vector<std::uint8_t> CKalmetraDoc::storeFile() const {
  std::vector<std::uint8_t> out;
  m_grid.Store(out);
  PutLE32(out, m_nToolState);
  return out;
}

void CKalmetraDoc::loadFile(const std::vector<std::uint8_t>& bytes) {
  // the grid refuses damaged parts (sizes, group codes past the name table) and changes nothing
  const std::size_t consumed = m_grid.Load(bytes, 4);
  if (consumed + 4 != bytes.size()) throw figures::Error("Soubor je zkrácený nebo to není dokument programu Kalmetra.");
  m_nToolState = ReadLE32(bytes.data() + consumed);
}

void CKalmetraDoc::changed(wxView* sender, bool modified) {
  if (modified) Modify(true);
  UpdateAllViews(sender);
  if (auto* v = dynamic_cast<docview::PaintView*>(sender)) v->redrawNow();
}

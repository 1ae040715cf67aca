#pragma once
// CKalmetraDoc: one open pattern, its lattice model and the tool-state word.
#include <cstdint>

#include "docview/document.h"
#include "kalmetra/grid.h"

namespace kalmetra {

class CKalmetraDoc : public docview::Document {
 public:
  CKalmetraDoc();

  std::uint32_t m_nToolState = 0;
  CGrid m_grid;

  bool OnNewDocument() override;
  bool OnOpenDocument(const wxString& file) override;
  std::vector<std::uint8_t> storeFile() const override;
  void loadFile(const std::vector<std::uint8_t>& bytes) override;

  // Marks modified and repaints every view of the document (the sender at once).
  void changed(wxView* sender, bool modified);

 protected:
  // Reads the file only once its headers and fields have passed, and lets its bytes go before a
  // refusal is shown.
  bool DoOpenDocument(const wxString& file) override;

 private:
  bool m_bCellReset = false;  // the last load replaced a cell that cannot be drawn

  wxDECLARE_DYNAMIC_CLASS(CKalmetraDoc);
};

}  // namespace kalmetra

#pragma once
// The framework's document for one tiling: it owns the toolkit-free CDrovani2Doc (lists, worker,
// settings, exports, file) and connects it to the event loop, the views and the message boxes.
#include "docview/document.h"
#include "drovani2/document.h"

namespace drovani2 {

class CDrovani2Document : public docview::Document {
 public:
  CDrovani2Document();

  CDrovani2Doc& tiling() { return m_doc; }
  const CDrovani2Doc& tiling() const { return m_doc; }

  bool OnNewDocument() override;
  bool OnCloseDocument() override;
  std::vector<std::uint8_t> storeFile() const override;
  void loadFile(const std::vector<std::uint8_t>& bytes) override;

  // The first tile or patch of a new document: the generator seeded from the local time, or a
  // value set here (tests).
  static int s_firstPatchDraw;  // -1: from the clock

 protected:
  bool DoSaveDocument(const wxString& file) override;
  bool DoOpenDocument(const wxString& file) override;

 private:
  CDrovani2Doc m_doc;

  wxDECLARE_DYNAMIC_CLASS(CDrovani2Document);
};

}  // namespace drovani2

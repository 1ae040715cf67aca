#include "drovani2/ui/drovani2_document.h"

#include <wx/app.h>

#include "docview/services.h"
#include "drovani2/dvx_file.h"

namespace drovani2 {

wxIMPLEMENT_DYNAMIC_CLASS(CDrovani2Document, wxDocument);

int CDrovani2Document::s_firstPatchDraw = -1;

namespace {
wxString appName() { return wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("drovani2"); }
}  // namespace

CDrovani2Document::CDrovani2Document()
    : m_doc([](std::function<void()> task) {
        // from the worker: queued for the event loop, never waited for
        if (wxTheApp) wxTheApp->CallAfter(std::move(task));
      }) {
  m_doc.SetUpdateAllViews([this] { UpdateAllViews(); });
  // Messages can come from inside a paint: shown once the paint is over.
  m_doc.SetMessageSink([](const std::string& text) {
    if (wxTheApp) wxTheApp->CallAfter([text] { docview::messageBox(wxString::FromUTF8(text), appName()); });
  });
}

bool CDrovani2Document::OnNewDocument() {
  if (s_firstPatchDraw >= 0) m_doc.OnNewDocument(s_firstPatchDraw);
  else m_doc.OnNewDocument();
  return docview::Document::OnNewDocument();
}

bool CDrovani2Document::OnCloseDocument() {
  m_doc.OnCloseDocument();  // ends a running worker
  return docview::Document::OnCloseDocument();
}

std::vector<std::uint8_t> CDrovani2Document::storeFile() const {
  auto lock = m_doc.Lock();
  return EncodeDvx(m_doc, m_doc.CurrentIndex(), m_doc.Current());
}

void CDrovani2Document::loadFile(const std::vector<std::uint8_t>& bytes) {
  DvxContent c = DecodeDvx(bytes);  // a damaged file throws Error
  m_doc.ApplyLoaded(c.settings, c.current, std::move(c.triangles));
}

bool CDrovani2Document::DoSaveDocument(const wxString& file) {
  try {
    m_doc.SaveDvx(std::string(file.utf8_str()));
    return true;
  } catch (const std::exception& e) {
    docview::messageBox(wxString::FromUTF8(FailureText(e, "save the file " + std::string(file.utf8_str()))), appName());
    return false;
  }
}

bool CDrovani2Document::DoOpenDocument(const wxString& file) {
  try {
    m_doc.LoadDvx(std::string(file.utf8_str()));
    return true;
  } catch (const std::exception& e) {
    // with the refused file's tab out of sight
    refuse(wxString::FromUTF8(FailureText(e, "open the file " + std::string(file.utf8_str()))));
    return false;
  }
}

}  // namespace drovani2

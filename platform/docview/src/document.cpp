#include "docview/document.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

#include <wx/app.h>
#include <wx/docmdi.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include "archive/archive.h"
#include "archive/atomic_save.h"
#include "docview/sdi.h"
#include "docview/services.h"
#include "docview/texts.h"
#include "docview/view.h"
#include "errors/error.h"
#include "wxglue/gtk_lookup.h"

namespace docview {

Document::Document() : CommandTarget(this) {}

bool Document::OnSaveModified() {
  if (!IsModified()) return true;
  const int answer = messageBox(wxString::Format(texts::tr(texts::kSaveChanges), GetUserReadableName()),
                                wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                                wxYES_NO | wxCANCEL | wxICON_EXCLAMATION, GetDocumentWindow());
  if (answer == wxCANCEL) return false;
  if (answer == wxNO) {
    Modify(false);
    return true;
  }
  return Save();
}

void atomicWrite(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  archive::atomicSave(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool Document::DoSaveDocument(const wxString& file) {
  const std::vector<std::uint8_t> bytes = storeFile();
  try {
    atomicWrite(std::string(file.utf8_str()), bytes);
  } catch (const figures::Error& e) {
    // the file and the system's reason (in the program's language) on the line below
    const auto* io = dynamic_cast<const archive::Error*>(&e);
    const wxString reason =
        io && io->code() ? wxString(std::strerror(io->code())) : wxString::FromUTF8(e.userMessage());
    messageBox(texts::tr(texts::kSaveFailed) + "\n" + file + ": " + reason, wxTheApp->GetAppDisplayName());
    return false;
  }
  return true;
}

bool Document::DoOpenDocument(const wxString& file) {
  const std::string path(file.utf8_str());
  // only a regular file: a named pipe would block the program waiting for a writer
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    messageBox(texts::tr(texts::kOpenFailed) + "\n" + texts::tr(texts::kNotRegularFile), wxTheApp->GetAppDisplayName());
    return false;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > maxFileBytes()) {
    messageBox(ec ? texts::tr(texts::kOpenFailed)
                  : texts::tr(texts::kOpenFailed) + "\n" +
                        wxString::Format(texts::tr(texts::kFileTooLarge),
                                         static_cast<unsigned long long>(maxFileBytes() >> 20)),
               wxTheApp->GetAppDisplayName());
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
    messageBox(texts::tr(texts::kOpenFailed), wxTheApp->GetAppDisplayName());
    return false;
  }
  try {
    loadFile(bytes);
  } catch (const std::exception& e) {
    // the program's own reason alone; wx's words only when it gave none
    const std::string why = figures::userMessage(e);
    refuse(why.empty() ? texts::tr(texts::kUnexpectedFormat) : wxString::FromUTF8(why));
    return false;
  }
  return true;
}

void Document::refuse(const wxString& text) {
  // The framework made the document's windows before loading it: a refused document's tab must
  // not stand behind the box (its windows are destroyed once this returns).
  for (wxObject* o : GetViews())
    if (auto* v = dynamic_cast<wxView*>(o))
      if (auto* child = dynamic_cast<wxMDIChildFrame*>(v->GetFrame())) {
        // A tab is no top-level window (hiding it as one asks GTK to move it), and its page may be
        // visible to GTK while wx counts it hidden: the page's widget itself is hidden.
        child->wxWindow::Show(false);
        if (auto hide = wxglue::gtk<void (*)(void*)>("gtk_widget_hide")) hide(child->GetHandle());
      }
  messageBox(text, wxTheApp->GetAppDisplayName());
}

bool Document::Save() {
  if (GetFilename().empty() || !GetDocumentSaved()) return SaveAs();
  return OnSaveDocument(GetFilename());
}

bool Document::SaveAs() {
  wxDocTemplate* t = GetDocumentTemplate();
  if (!t) return false;
  wxString dir = t->GetDirectory();
  if (dir.empty()) dir = wxPathOnly(GetFilename());
  if (dir.empty() && GetDocumentManager()) dir = GetDocumentManager()->GetLastDirectory();
  wxString name = GetFilename().empty() ? wxString() : wxFileName(dir, wxFileNameFromPath(GetFilename())).GetFullPath();
  if (name.empty() && !dir.empty()) name = dir + wxFILE_SEP_PATH;
  if (!chooseSavePath(GetDocumentWindow(), fileFilter(*t), t->GetDefaultExtension(), name)) return false;
  if (!OnSaveDocument(name)) return false;
  SetTitle(wxFileNameFromPath(name));
  SetFilename(name, true);
  // a file without the template's extension could not be opened from the list again
  if (t->FileMatchesTemplate(name) && GetDocumentManager()) GetDocumentManager()->AddFileToHistory(name);
  return true;
}

wxString fileFilter(const wxDocTemplate& t) {
  const wxString pattern = t.GetFileFilter();
  wxString name = t.GetDescription();
  // descriptions written as "Name (*.ext)" already show the pattern
  if (!name.Contains("(" + pattern + ")")) name += " (" + pattern + ")";
  return name + "|" + pattern;
}

void Document::initialUpdateViews() {
  for (wxObject* o : GetViews())
    if (auto* pv = dynamic_cast<PaintView*>(o)) pv->ensureInitialUpdate();
}

bool Document::OnNewDocument() {
  if (!wxDocument::OnNewDocument()) return false;
  initialUpdateViews();
  return true;
}

bool Document::OnOpenDocument(const wxString& file) {
  archive::removeStaleTemporariesBeside(std::string(file.utf8_str()));  // what killed saves left there
  if (!wxDocument::OnOpenDocument(file)) return false;
  initialUpdateViews();
  return true;
}

}  // namespace docview

#include "docview/document.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

#include <wx/app.h>

#include "docview/services.h"
#include "docview/view.h"

namespace docview {

Document::Document() : CommandTarget(this) {}

bool Document::OnSaveModified() {
  if (!IsModified()) return true;
  const int answer = messageBox(wxString::Format("Save changes to %s?", GetUserReadableName()),
                                wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(),
                                wxYES_NO | wxCANCEL | wxICON_EXCLAMATION, GetDocumentWindow());
  if (answer == wxCANCEL) return false;
  if (answer == wxNO) {
    Modify(false);
    return true;
  }
  return Save();
}

bool atomicWrite(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot create " + tmp;
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::remove(tmp.c_str());
      error = "cannot write " + tmp;
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    error = "cannot replace " + path;
    return false;
  }
  return true;
}

bool Document::DoSaveDocument(const wxString& file) {
  std::string error;
  if (!atomicWrite(std::string(file.utf8_str()), storeFile(), error)) {
    messageBox(wxString::FromUTF8("Failed to save document.\n" + error), wxTheApp->GetAppDisplayName());
    return false;
  }
  return true;
}

bool Document::DoOpenDocument(const wxString& file) {
  const std::string path(file.utf8_str());
  // only a regular file: a named pipe would block the program waiting for a writer
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    messageBox("Failed to open document.\nNot a regular file.", wxTheApp->GetAppDisplayName());
    return false;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > maxFileBytes()) {
    messageBox(ec ? wxString("Failed to open document.")
                  : wxString::Format("Failed to open document.\nThe file is larger than %llu MB.",
                                     static_cast<unsigned long long>(maxFileBytes() >> 20)),
               wxTheApp->GetAppDisplayName());
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
    messageBox("Failed to open document.", wxTheApp->GetAppDisplayName());
    return false;
  }
  std::string error;
  if (!loadFile(bytes, error)) {
    messageBox(wxString::FromUTF8("Unexpected file format.\n" + error), wxTheApp->GetAppDisplayName());
    return false;
  }
  return true;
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
  if (!wxDocument::OnOpenDocument(file)) return false;
  initialUpdateViews();
  return true;
}

}  // namespace docview

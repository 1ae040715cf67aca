/*
 * Runs a picture save as a fixed sequence. First, save asks the size through SizeDialog when the
 * request carries a size question. Then choose shows the chooser (the test seam or the toolkit's
 * dialog) and resolves the typed name and the chosen filter entry through imageio::saveTarget,
 * asking again before replacing a file whose name gained an extension. A raster offer is then
 * rendered and written through imageio::writePicture, while an offer of the program's own goes to
 * its write callback. Every message goes through the request's tell and ask callbacks, in the
 * texts of the request's language.
 */
#include "picturesave/picturesave.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>

#include "errors/error.h"

namespace picturesave {
namespace {

using wxglue::Language;

// The service's texts in the two languages the programs speak.
struct Texts {
  // Each field is a printf pattern or plain text, and both tables keep the same placeholder order,
  // so the arguments passed to format must match the noted order.
  const char* width;
  const char* height;
  const char* ok;
  const char* cancel;
  const char* wholeNumber;  // %d: the largest side
  const char* tooLarge;     // %d x %d, %lld millions
  const char* notWritten;   // %s the path, %s the list of extensions
  const char* notSaved;     // %s the path, %s the reason
  const char* replace;      // %s the file's name
  const char* orWord;
  const char* noMemory;
};

// Any language other than Czech gets the English texts. Both tables are built once on first use
// and live as long as the program, so the returned reference stays valid.
const Texts& texts(Language language) {
  static const Texts czech{"Šířka (body):",
                           "Výška (body):",
                           "OK",
                           "Storno",
                           "Zadejte celé číslo od 1 do %d.",
                           "Obrázek %d × %d bodů je příliš velký: smí mít nejvýše %lld milionů bodů.",
                           "Obrázek „%s“ nebyl uložen: uložit lze jen jména končící %s.",
                           "Obrázek „%s“ nelze uložit: %s.",
                           "Soubor „%s“ již existuje. Chcete jej nahradit?",
                           " nebo ",
                           "není dost paměti"};
  static const Texts english{"Width (pixels)",
                             "Height (pixels)",
                             "OK",
                             "Cancel",
                             "Please enter an integer between 1 and %d.",
                             "A picture of %d × %d pixels is too large: it may have at most %lld million pixels.",
                             "The picture was not written to %s: only names ending in %s can be saved.",
                             "The picture could not be saved to \"%s\": %s.",
                             "A file named \"%s\" already exists. Do you want to replace it?",
                             " or ",
                             "not enough memory"};
  return language == Language::Czech ? czech : english;
}

// Measures first with an snprintf into no buffer, then writes into a string of exactly that
// length. The size passed is one more because snprintf counts the terminating zero, for which
// std::string's buffer has room. A negative measure gives an empty string.
template <class... Args>
std::string format(const char* pattern, Args... args) {
  const int n = std::snprintf(nullptr, 0, pattern, args...);
  std::string out(std::size_t(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, pattern, args...);
  return out;
}

// Builds one extension list per offer, in offer order, so an offer index returned by
// imageio::saveTarget indexes r.offers directly.
std::vector<imageio::Extensions> extensionsOf(const std::vector<Offer>& offers) {
  std::vector<imageio::Extensions> out;
  for (const Offer& o : offers) out.emplace_back(o.extensions);
  return out;
}

// Holds the seam set by setChooser. It stays empty until a test sets it, and setChooser({})
// empties it again.
Chooser& chooser() {
  static Chooser c;
  return c;
}

// SplitPath takes the extension off the name, so it is put back: a start of "/tmp/d/vzor.png"
// gives the folder "/tmp/d" and the name "vzor.png".
std::optional<Choice> nativeChooser(wxWindow* parent, const std::string& title, const std::string& filter,
                                    const std::string& start, bool askBeforeReplacing) {
  wxString dir, name, ext;
  wxFileName::SplitPath(wxString::FromUTF8(start), &dir, &name, &ext);
  if (!ext.empty()) name << '.' << ext;
  wxFileDialog dlg(parent, wxString::FromUTF8(title), dir, name, wxString::FromUTF8(filter),
                   wxFD_SAVE | (askBeforeReplacing ? wxFD_OVERWRITE_PROMPT : 0));
  if (dlg.ShowModal() != wxID_OK) return std::nullopt;
  // The filter index is 0-based in offer order, because the filter string was built from the
  // offers by filterOf.
  return Choice{std::string(dlg.GetPath().utf8_str()), dlg.GetFilterIndex()};
}

// The size question: two typed numbers, refused with a message that leaves the dialog open.
class SizeDialog : public wxDialog {
 public:
  SizeDialog(const Request& r, const SizeQuestion& q)
      : wxDialog(r.parent, wxID_ANY, wxString::FromUTF8(r.title)), r_(r), q_(q), t_(texts(r.language)) {
    // Two columns of label and field, with 6 pixels between rows and 8 between columns.
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    width_ = field(grid, t_.width, q.initial.width);
    height_ = field(grid, t_.height, q.initial.height);
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, wxString::FromUTF8(t_.ok));
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, wxString::FromUTF8(t_.cancel)));
    buttons->Realize();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL | wxEXPAND, 12);
    top->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 12);
    SetSizerAndFit(top);
    width_->SetFocus();
    width_->SelectAll();
    // The OK click goes to accept and is not skipped, so the dialog's default OK handling, which
    // would close it, does not run. Only accept ends the dialog.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { accept(); }, wxID_OK);
  }
  Size size() const { return size_; }

 private:
  wxTextCtrl* field(wxSizer* grid, const char* label, int value) {
    grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(label)), 0, wxALIGN_CENTER_VERTICAL);
    auto* t = new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", value));
    grid->Add(t, 1, wxEXPAND);
    return t;
  }
  // Shows the message over the dialog, then selects the refused field so the correction can be
  // typed straight over it.
  void refuse(wxTextCtrl* t, const std::string& text) {
    r_.tell(this, text);
    t->SetFocus();
    t->SelectAll();
  }
  // Trims spaces and accepts a whole number from 1 to maxSide. With maxSide 8192, "abc", "0" and
  // "9000" all get the same message. Reading as long long lets an out-of-range value be compared
  // before the narrowing cast.
  bool read(wxTextCtrl* t, int& out) {
    long long v = 0;
    if (t->GetValue().Strip(wxString::both).ToLongLong(&v) && v >= 1 && v <= q_.maxSide) {
      out = int(v);
      return true;
    }
    refuse(t, format(t_.wholeNumber, q_.maxSide));
    return false;
  }
  void accept() {
    Size s;
    // The width is read first; when it is refused, the height is not checked, so only one message
    // shows at a time.
    if (!read(width_, s.width) || !read(height_, s.height)) return;
    // The product is taken in 64 bits: 2000 × 600 gives 1200000, above a maxPixels of 1000000. The
    // message shows the bound in whole millions, here 1.
    if (q_.maxPixels > 0 && std::int64_t(s.width) * s.height > q_.maxPixels)
      return refuse(width_, format(t_.tooLarge, s.width, s.height, (long long)(q_.maxPixels / 1000000)));
    // size_ changes only on a fully accepted answer, and save reads it only after ShowModal
    // returned wxID_OK.
    size_ = s;
    if (IsModal()) return EndModal(wxID_OK);
    SetReturnCode(wxID_OK);  // shown without a modal loop of its own
    Hide();
  }

  const Request& r_;
  const SizeQuestion q_;
  const Texts& t_;
  wxTextCtrl *width_, *height_;
  Size size_;
};

// The chosen name by the rule; a name that got an extension is asked about when it exists.
std::optional<imageio::SaveTarget> choose(const Request& r, const std::string& filter) {
  const std::vector<imageio::Extensions> offered = extensionsOf(r.offers);
  std::string start = r.proposedPath;
  for (;;) {
    // Uses the test's seam when one is set, else the toolkit's dialog wrapped for this call. It is
    // looked up again on every round of the loop.
    const Chooser& c = chooser() ? chooser() : Chooser(nativeChooser);
    const std::optional<Choice> choice = c(r.parent, r.title, filter, start, r.askBeforeReplacing);
    if (!choice) return std::nullopt;
    // A negative filter index passes no chosen entry, leaving the decision to the typed extension
    // alone.
    const std::optional<std::size_t> chosen =
        choice->filter >= 0 ? std::optional<std::size_t>(std::size_t(choice->filter)) : std::nullopt;
    std::optional<imageio::SaveTarget> target = imageio::saveTarget(choice->path, offered, chosen);
    if (!target) {
      // An unusable name is told and ends the save; the chooser is not shown again.
      r.tell(r.parent, refusalText(r.language, choice->path, r.offers));
      return std::nullopt;
    }
    // the dialog asked about the name as typed; the file written is another one
    std::error_code ec;
    // No question is needed when replacing is not to be asked about, when saveTarget kept the
    // typed path (the chooser already asked), or when the file is absent. A failed existence check
    // counts as absent.
    if (!r.askBeforeReplacing || target->path == choice->path || !std::filesystem::exists(target->path, ec))
      return target;
    if (r.ask(format(texts(r.language).replace, target->path.filename().string().c_str()))) return target;
    // After No, the chooser opens again in the target's folder with no name, and cancelling it
    // then ends the save.
    start = target->path.parent_path().string() + "/";  // back to the chooser, in the same folder
  }
}

}  // namespace

// Builds the one-row filter entry through imageio and splits it at the first bar into label and
// glob. The offer keeps every extension of the row, whatever everyExtension made of the glob.
Offer picture(imageio::PictureFormat format, std::string_view label, bool everyExtension) {
  const imageio::PictureType& type = imageio::pictureType(format);
  const std::string entry = imageio::pictureFilter(std::span(&format, 1), label, everyExtension);
  const std::size_t bar = entry.find('|');
  return Offer{
      entry.substr(0, bar), entry.substr(bar + 1), {type.extensions.begin(), type.extensions.end()}, format, {}};
}

Offer other(std::string label, std::string glob, std::vector<std::string_view> extensions,
            std::function<void(const std::string& path, Size size)> write) {
  return Offer{std::move(label), std::move(glob), std::move(extensions), std::nullopt, std::move(write)};
}

std::string filterOf(const std::vector<Offer>& offers) {
  std::string out;
  // Joins the label and glob pairs with bars, with no trailing bar; no offers give an empty
  // filter.
  for (const Offer& o : offers) out.append(out.empty() ? "" : "|").append(o.label).append("|").append(o.glob);
  return out;
}

void setChooser(Chooser c) { chooser() = std::move(c); }

std::string refusalText(Language language, const std::string& path, const std::vector<Offer>& offers) {
  const Texts& t = texts(language);
  return format(t.notWritten, path.c_str(), imageio::extensionList(extensionsOf(offers), t.orWord).c_str());
}

std::string systemReason(Language language, int code) {
  // A C locale made once, used only to get a code's untranslated text for comparison.
  static const locale_t untranslated = newlocale(LC_ALL_MASK, "C", locale_t(0));
  const std::string text = std::strerror(code);
  // the C library's own words where its catalogue has the language, else the common failures here
  if (language == Language::English || !untranslated || text != strerror_l(code, untranslated)) return text;
  switch (code) {
    case ENOENT: return "Adresář nebo soubor neexistuje";
    case EACCES: return "Operace zamítnuta";
    case EPERM: return "Operace není povolena";
    case ENOSPC: return "Na zařízení není volné místo";
    case EDQUOT: return "Překročena disková kvóta";
    case EROFS: return "Systém souborů je pouze pro čtení";
    case EISDIR: return "je adresářem";
    case ENOTDIR: return "není adresářem";
    case ENAMETOOLONG: return "Příliš dlouhé jméno souboru";
    case EFBIG: return "Soubor je příliš velký";
    case EIO: return "Chyba vstupu/výstupu";
    // Any code not listed gets a generic Czech text with its number.
    default: return "chyba systému č. " + std::to_string(code);
  }
}

std::string failureText(Language language, const std::string& path, const std::exception& e,
                        const std::function<std::string(const std::exception&)>& own) {
  const Texts& t = texts(language);
  std::string reason;
  // The order decides the reason. An imageio::Error with a nonzero errno code gets the system's
  // words; otherwise the program's own reason is used when given, even for a refused allocation.
  // Failing both, bad_alloc and length_error read as lack of memory, and anything else goes to
  // figures::userMessage.
  const auto* io = dynamic_cast<const imageio::Error*>(&e);
  if (io && io->code()) reason = systemReason(language, io->code());
  else if (own) reason = own(e);
  else if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e)) reason = t.noMemory;
  else reason = figures::userMessage(e);
  return format(t.notSaved, path.c_str(), reason.c_str());
}

std::optional<std::string> save(const Request& r) {
  // Stays 0 × 0 when no size is asked, and render then receives that size.
  Size size;
  if (r.size) {
    SizeDialog ask(r, *r.size);
    if (ask.ShowModal() != wxID_OK) return std::nullopt;
    size = ask.size();
  }
  const std::optional<imageio::SaveTarget> target = choose(r, filterOf(r.offers));
  if (!target) return std::nullopt;
  // target->offer indexes r.offers because the lists given to saveTarget were built from them in
  // the same order.
  const Offer& offer = r.offers[target->offer];
  const std::string path = target->path.string();
  if (!offer.raster) {  // the program's own format words its own failures
    // Called outside the try, so anything the program's writer throws leaves save to the caller.
    offer.write(path, size);
    return path;
  }
  try {
    // Rendering sits inside the try, so a failed allocation while drawing is worded like a failed
    // write.
    const paint::Bitmap picture = r.render(size);
    imageio::writePicture(path, picture, imageio::pictureType(*offer.raster), r.options);
  } catch (const std::exception& e) {
    r.tell(r.parent, failureText(r.language, path, e, r.reason));
    return std::nullopt;
  }
  return path;
}

}  // namespace picturesave

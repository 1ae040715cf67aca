#include "zrbproject/ui/zorbica.h"

#include <wx/display.h>

#include <algorithm>

#include "errors/error.h"
#include "figures/program_icon_wx.h"
#include "forms/textfile.h"
#include "imageio/formats.h"
#include "picturesave/picturesave.h"

namespace zrbproject {
namespace {

// The progress bar advances on a clock; input stays blocked while the render runs.
using FormProgress = forms::ClockedProgress<RenderProgress>;

}  // namespace

TZorbica_FI::TZorbica_FI() : forms::Form(nullptr, "Zorbica Generator", 1000, 870) {
  Move(114, 75);
  SetIcons(figures::programIconBundle());
  auto* p = new wxPanel(this);
  p->SetBackgroundColour(GetBackgroundColour());
  // The canvas scrolls in a view of its size where the screen has room for it, else of what room
  // the form has (a canvas of 10000 pixels is far larger than any screen).
  View = new wxScrolledWindow(p, wxID_ANY, wxPoint(184, 8), wxSize(800, 800), wxHSCROLL | wxVSCROLL);
  View->SetScrollRate(10, 10);
  View->SetVirtualSize(800, 800);
  Img = new forms::Image(View, 0, 0, 800, 800);
  Label1 = new forms::Label(p, 16, 16, "Parameters");
  // The number fields reach to just short of the picture: GTK's entry padding leaves a 33-pixel field
  // room for three characters (the "7" of "-3,7" would be hidden) and a 73-pixel spin edit for five.
  Va = new forms::Edit(p, 88, 8, 89, 21, "2");
  Vb = new forms::Edit(p, 88, 40, 89, 21, "-4");
  Vc = new forms::Edit(p, 88, 72, 89, 21, "2,1");
  Vd = new forms::Edit(p, 88, 104, 89, 21, "-3,7");
  Label2 = new forms::Label(p, 16, 144, "Iterations");
  Iter = new forms::SpinEdit(p, 88, 136, 89, 22, 100000, 1000, 0, 10000000);
  Iter->SetRangeOnEnter(false);  // a negative count typed and entered is refused by the render
  Label3 = new forms::Label(p, 16, 168, "Size in %");
  Size = new forms::SpinEdit(p, 88, 160, 89, 22, 100, 5, 0, 0);
  Label4 = new forms::Label(p, 16, 192, "Randomizer");
  // Negative strengths would make the jitter jump wildly: the field keeps to 0 and above.
  Randomizer = new forms::SpinEdit(p, 88, 184, 89, 22, 0, 10, 0, 2147483647);
  Label5 = new forms::Label(p, 16, 216, "Grey steps");
  Steps = new forms::SpinEdit(p, 88, 208, 89, 22, 0, 1, 0, 255);
  Proces = new forms::RadioGroup(p, 8, 240, 153, 73, "Process", {kProcessNames[0], kProcessNames[1], kProcessNames[2]});
  Proces->SetItemIndex(0);
  Label6 = new forms::Label(p, 16, 328, "Canvas size");
  PictureSize = new forms::SpinEdit(p, 88, 320, 89, 22, 800, 1, 0, 10000);
  Prog = new forms::ProgressBar(p, 8, 352, 153, 17);
  Render = new forms::Button(p, 48, 376, 73, 33, "Render");
  Render->OnClick = [this] { RenderClick(); };
  SetDefaultButton(Render);
  Control = new forms::Label(p, 8, 432, "");

  menu_ = std::make_unique<forms::MainMenu>(this);
  Menu = menu_.get();
  wxMenu* file = Menu->AddSubmenu("File");
  Menu->AddItem(file, "Load", "", [this] { Load1Click(); });
  Menu->AddItem(file, "Save", "", [this] { Save1Click(); });
  Menu->AddItem(file, "Close", "", [this] { Close1Click(); });

  OnResize = [this] { placeCanvas(); };
  OnCloseQuery = [this] {
    if (!rendering_) return true;
    closeRequested_ = true;  // closes when the render has ended
    return false;
  };
  FormCreate();
}

void TZorbica_FI::FormCreate() { Img->Clear(); }

void TZorbica_FI::placeCanvas() {
  const wxSize canvas = Img->GetSize(), room = GetClientSize() - wxSize(184, 8);
  View->SetSize(184, 8, std::max(1, std::min(canvas.x, room.x)), std::max(1, std::min(canvas.y, room.y)));
}

void TZorbica_FI::RenderClick() {
  if (rendering_) return;
  const int pictureSize = PictureSize->Value();
  // The form as large as the canvas asks, but never beyond the screen's work area, and inside it.
  const FormSize fs = formSizeFor(pictureSize);
  const int display = wxDisplay::GetFromWindow(this);
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
  const wxSize size(std::min(fs.width, area.width), std::min(fs.height, area.height));
  SetSize(size);
  const wxPoint at = GetPosition();
  Move(std::clamp(at.x, area.x, area.GetRight() + 1 - size.x), std::clamp(at.y, area.y, area.GetBottom() + 1 - size.y));
  Img->SetSize(pictureSize, pictureSize);
  View->SetVirtualSize(pictureSize, pictureSize);
  placeCanvas();
  {
    forms::MemoryMessage need("Not enough memory for a canvas of " + std::to_string(pictureSize) + " x " +
                              std::to_string(pictureSize) + " pixels.");
    Img->Clear(pictureSize, pictureSize);
  }
  RenderSettings s;
  s.a = readCoefficient(Va->Text());
  s.b = readCoefficient(Vb->Text());
  s.c = readCoefficient(Vc->Text());
  s.d = readCoefficient(Vd->Text());
  s.iterations = Iter->Value();
  s.size = Size->Value();
  s.randomizer = Randomizer->Value();
  s.steps = Steps->Value();
  s.process = Proces->ItemIndex();
  if (s.steps > 255) Steps->SetValue(255);

  rendering_ = true;
  RenderResult r;
  {
    // The window takes no input until the render ends; its progress bar stays live.
    forms::InputBlocker noInput(this, {Prog});
    FormProgress progress(Prog, std::chrono::milliseconds(50));
    try {
      r = render(s, random_, Img->Picture(), progress);
    } catch (...) {
      rendering_ = false;
      Img->Refresh(false);
      throw;
    }
  }
  rendering_ = false;
  if (r.stepsClamped) Steps->SetValue(255);
  Img->Refresh(false);
  if (closeRequested_) CallAfter([this] { Close(); });
}

void TZorbica_FI::Save1Click() {
  picturesave::Request q;
  q.parent = this;
  q.title = "Save As";
  for (imageio::PictureFormat f : kPictureFormats) q.offers.push_back(picturesave::picture(f, "Picture ({name})"));
  // the data file's failures are forms::FileError, which carry the words the form's guard shows
  q.offers.push_back(
      picturesave::other("Datafile (TXT)", "*.txt", {".txt"}, [this](const std::string& path, picturesave::Size) {
        const DataFile d{
            Va->Text(),          Vb->Text(),     Vc->Text(),
            Vd->Text(),          Iter->Value(),  Size->Value(),
            Randomizer->Value(), Steps->Value(), Proces->ItemIndex() >= 0 ? kProcessNames[Proces->ItemIndex()] : "",
            PictureSize->Value()};
        forms::writeFileAtomic(path, dataFileText(d));
      }));
  q.render = [this](picturesave::Size) { return Img->Picture(); };
  q.options.greyWhenGrey = true;
  q.tell = [this](wxWindow*, const std::string& text) {
    forms::dialogs().message(this, text, forms::MessageKind::Error, forms::Buttons::Ok);
  };
  picturesave::save(q);
}

void TZorbica_FI::Load1Click() {
  auto choice = forms::dialogs().open(this, kOpenFilter);
  if (!choice) return;
  // Line by line: the fields read before a bad line keep their new values.
  const DataFileLines r = readDataFileLines(choice->path);
  const DataFile& d = r.data;
  forms::Edit* texts[] = {Va, Vb, Vc, Vd};
  forms::SpinEdit* numbers[] = {Iter, Size, Randomizer, Steps};
  const std::int32_t values[] = {d.iterations, d.size, d.randomizer, d.steps};
  const std::string* strings[] = {&d.a, &d.b, &d.c, &d.d};
  for (int line = 0; line < r.lines; ++line) {
    if (line < 4) texts[line]->SetText(*strings[line]);
    else if (line < 8) numbers[line - 4]->SetValue(values[line - 4]);
    else if (line == 8) {
      for (int i = 0; i < 3; ++i)
        if (d.process == kProcessNames[i]) Proces->SetItemIndex(i);
    } else PictureSize->SetValue(d.pictureSize);
  }
  if (r.lines < 10) throw DataFileError(r.error);
}

void TZorbica_FI::Close1Click() { Close(); }

}  // namespace zrbproject

/*
 * Runs the main form of the spirolateral generator. "Vykreslit" and Enter run ActKresli, which
 * computes points from the fields into State through ActSpocitejBody and then, unless stopped,
 * draws them onto Image1 through ActVykresli. Both steps pump events and share computing_. While
 * it is set, resizing, saving, New and a second drawing are refused or deferred, and
 * finishComputation settles a close or resize that came in meanwhile. The segment button walks
 * StartIndex and EndIndex through State one segment per click.
 */
#include "rivizurereruv/ui/frm_hlavni.h"

#include <cstring>

#include "errors/error.h"
#include "figures/program_icon_wx.h"
#include "forms/numbers.h"
#include "forms/textfile.h"
#include "picturesave/picturesave.h"
#include "rivizurereruv/ui/frm_oprog.h"

namespace rivizurereruv {
namespace {

// Runs f when the scope ends, also on an exception.
template <class F>
struct Finally {
  F f;
  ~Finally() { f(); }
};
template <class F>
Finally(F) -> Finally<F>;

// Progress bar and event pump of the computation, both on a clock.
using FormProgress = forms::ClockedProgress<ComputeProgress>;

// The drawing's progress: the bar and the pump on the computation's clock, and now and then the
// picture drawn so far on the screen.
class DrawProgress : public FormProgress {
 public:
  DrawProgress(forms::ProgressBar* bar, forms::Image* image)
      : FormProgress(bar, std::chrono::milliseconds(30)), image_(image) {}
  // Shows the partial picture at most every 250 ms, starting 250 ms after construction, then lets
  // the base class update the bar and pump events.
  void poll(std::int64_t position) override {
    auto now = std::chrono::steady_clock::now();
    if (now - shown_ >= std::chrono::milliseconds(250)) {
      shown_ = now;
      image_->Show();  // painted by the pump below
    }
    FormProgress::poll(position);
  }

 private:
  forms::Image* image_;
  std::chrono::steady_clock::time_point shown_ = std::chrono::steady_clock::now();
};

// The message is a phrase chosen by the operation, then a reason: the system text when the error
// code is nonzero, else the error's own reason. With neither, only the full stop follows. TooLarge
// returns at once without a reason.
std::string fileErrorText(const forms::FileError& e) {
  using Op = forms::FileError::Op;
  std::string what;
  switch (e.op()) {
    case Op::Open: what = "Soubor „" + e.path() + "“ nelze otevřít"; break;
    case Op::Read: what = "Soubor „" + e.path() + "“ nelze přečíst"; break;
    case Op::TooLarge: return "Soubor „" + e.path() + "“ je příliš velký.";
    case Op::Create: what = "Soubor „" + e.path() + "“ nelze vytvořit"; break;
    case Op::Write: what = "Do souboru „" + e.path() + "“ nelze zapisovat"; break;
  }
  const std::string reason = e.code() ? picturesave::systemReason(wxglue::Language::Czech, e.code()) : e.reason();
  return what + (reason.empty() ? "" : ": " + reason) + ".";
}

}  // namespace

TFrmHlavni::TFrmHlavni() : forms::Form(nullptr, "Generátor spirolaterál", 775, 656) {
  using namespace forms;
  SetMinSize(wxSize(550, 450));
  SetIcons(figures::programIconBundle());
  ScrollBox1 = new ScrollBox(this, 0, 0, 185, 602);
  Panel2 = new wxPanel(this, wxID_ANY, wxPoint(185, 0), wxSize(582, 602), wxBORDER_SUNKEN);
  Image1 = new Image(Panel2, 0, 0, 580, 600);
  wxWindow* s = ScrollBox1;
  Label1 = new Label(s, 9, 8, "Počet segmentů");
  EdtSegment = new Edit(s, 9, 24, 144, 21, "3", "Počet segmentů křivky");
  Label6 = new Label(s, 8, 24, "Síla čáry");
  Label6->Hide();  // lies under EdtSegment
  Label2 = new Label(s, 9, 58, "Počet opakování");
  EdtOpak = new Edit(s, 9, 72, 144, 21, "4", "Počet, kolikrát se mají segmenty opakovat");
  Label3 = new Label(s, 9, 104, "Úhel otočení");
  EdtUhel = new Edit(s, 9, 120, 144, 21, "90", "Úhel, o který se mají segmenty otáčet");
  Label4 = new Label(s, 9, 152, "Opačné kroky");
  EdtOpacKrok = new Edit(s, 9, 168, 144, 21, "0;0;0", "Segmenty, které se mají otáčet na opačnou stranu");
  Label5 = new Label(s, 9, 200, "Síla čáry");
  EdtSilaCary = new Edit(s, 64, 197, 73, 21, "1", "Síla vnější čáry", true);
  UpDown2 = new UpDown(s, 137, 197, 21, EdtSilaCary, 1, 100, 1);
  Label7 = new Label(s, 9, 230, "Barva čáry");
  Panel3 = new ColorPanel(s, 81, 230, 72, 17, paint::kBlack, "Barva vnější čáry");
  GroupBox1 = new GroupBox(s, 9, 262, 144, 73);
  ChBVnitrCara = new CheckBox(GroupBox1, 8, 0, 110, 17, "Vnitřní čára",
                              "Pokud je tlačítko zaškrtnuté, vykreslí se i vnitřní čára");
  Label9 = new Label(GroupBox1, 9, 22, "Síla čáry");
  EdtSilaVnitrCary = new Edit(GroupBox1, 72, 18, 49, 21, "1", "Síla vnitřní čáry", true);
  UpDown3 = new UpDown(GroupBox1, 121, 18, 21, EdtSilaVnitrCary, 1, 100, 1);
  Label8 = new Label(GroupBox1, 8, 52, "Barva čáry");
  Panel4 = new ColorPanel(GroupBox1, 74, 48, 57, 17, paint::kWhite, "Barva vnitřní čáry");
  Label10 = new Label(s, 8, 342, "Styl čáry");
  CBCara =
      new ComboBox(s, 8, 358, 145, std::vector<std::string>(std::begin(kLineStyleNames), std::end(kLineStyleNames)));
  CBCara->SetItemIndex(0);
  Label13 = new Label(s, 8, 390, "Barva pozadí");
  Panel1 = new ColorPanel(s, 88, 389, 65, 17, paint::kWhite, "Barva pozadí");
  Label11 = new Label(s, 14, 418, "Přiblížení");
  EdtZoom = new Edit(s, 72, 414, 65, 21, "0", "Zvětší nebo zmenší spirolaterálu", true);
  UpDown1 = new UpDown(s, 137, 414, 21, EdtZoom, -50, 50, 0);
  BtnVykresli = new Button(s, 9, 446, 65, 25, "Vykreslit", "Vykreslí vámi zadanou spirolaterálu");
  BtnPrerus = new Button(s, 88, 446, 65, 25, "Přerušit", "Přeruší výpočet spirolaterály");
  BtnKresliSegmenty =
      new Button(s, 8, 478, 145, 25, "Kresli po segmentech", "Vykresluje spirolaterálu po jednotlivých segmentech");
  Label12 = new Label(s, 8, 510, "Průběh výpočtu");
  ProgressBar1 = new ProgressBar(s, 8, 526, 145, 16);
  // GTK's drop-down list is taller than the 21 pixels the rows were laid out for: the rows below
  // it move down by the difference, so that it does not crowd "Barva pozadí".
  const int comboBottom = CBCara->GetRect().GetBottom() + 1;
  // Example: a 21-pixel combo at 358 ends at 379, and 379 + 4 - 389 is negative, so nothing moves.
  // One 34 pixels high ends at 392, so each direct child of the scroll box at y 389 or more moves
  // down 7 and the scroll height grows by 7.
  const int extra = std::max(0, comboBottom + 4 - 389);
  if (extra > 0)
    for (wxWindow* w : s->GetChildren())
      if (w->GetPosition().y >= 389) w->Move(w->GetPosition().x, w->GetPosition().y + extra);
  ScrollBox1->SetVirtualSize(170, 560 + extra);

  ActVykresli.OnExecute = [this] { ActVykresliExecute(); };
  ActSpocitejBody.OnExecute = [this] { ActSpocitejBodyExecute(); };
  ActKresli.OnExecute = [this] { ActKresliExecute(); };
  ActUloz.OnExecute = [this] { ActUlozExecute(); };
  // Runs ActKresli, which computes and then draws, not ActVykresli, which only redraws the points
  // already in State.
  BtnVykresli->SetAction(&ActKresli);
  BtnPrerus->OnClick = [this] { BtnPrerusClick(); };
  BtnKresliSegmenty->OnClick = [this] { BtnKresliSegmentyClick(); };
  CBCara->OnChange = [this] { CBCaraChange(); };
  for (Edit* e : {EdtSegment, EdtOpak, EdtUhel, EdtOpacKrok, EdtSilaCary, EdtSilaVnitrCary, EdtZoom})
    e->OnKeyDown = [this](int key) {
      if (key == 13) ActKresli.Execute();
    };
  Panel3->OnClick = [this] { PanelClick(Panel3); };
  Panel4->OnClick = [this] { PanelClick(Panel4); };
  Panel1->OnClick = [this] { PanelClick(Panel1); };

  menu_ = std::make_unique<MainMenu>(this);
  MainMenu1 = menu_.get();
  wxMenu* soubor = MainMenu1->AddSubmenu("&Soubor");
  MainMenu1->AddItem(soubor, "&Nový", "Ctrl+N", [this] { Nov1Click(); });
  MainMenu1->AddItem(soubor, "&Otevřít…", "Ctrl+O", [this] { Otevrit1Click(); });
  MainMenu1->AddItem(soubor, ActUloz);
  MainMenu1->AddItem(soubor, "&Konec", "", [this] { Konec1Click(); });
  MainMenu1->AddTopLevelItem("&O programu", [this] { Oprogramu1Click(); });

  // Panel2 and Image1 take what the 185-pixel column leaves. Each size is held at 1 or more, so a
  // tiny window gives no zero or negative size. FormResize then redraws for the new size.
  OnResize = [this] {
    wxSize c = GetClientSize();
    ScrollBox1->SetSize(0, 0, 185, c.y);
    Panel2->SetSize(185, 0, std::max(c.x - 185, 1), std::max(c.y, 1));
    wxSize p = Panel2->GetClientSize();
    Image1->SetSize(0, 0, std::max(p.x, 1), std::max(p.y, 1));
    FormResize();
  };
  // Vetoes the close during a run; finishComputation closes again once the loop has stopped.
  OnCloseQuery = [this] {
    if (!computing_) return true;
    State.Interrupted = true;  // the loop ends at its next poll, then the form closes
    closeRequested_ = true;
    return false;
  };
  OnClose = [this] { FormClose(); };
  // Escape stops a running computation or drawing, as "Přerušit" does, wherever the focus is.
  escapeFilter_ = std::make_unique<EscapeFilter>(this);
  FormCreate();
}

// The filter gets every event of the application while it is registered; escapeFilter_ owns it, so
// it goes when the form goes.
TFrmHlavni::EscapeFilter::EscapeFilter(TFrmHlavni* form) : form_(form) { wxEvtHandler::AddFilter(this); }
TFrmHlavni::EscapeFilter::~EscapeFilter() { wxEvtHandler::RemoveFilter(this); }

// Only Escape while computing_ is set, drawing included, is consumed and turned into the
// interrupt; all other events pass on.
int TFrmHlavni::EscapeFilter::FilterEvent(wxEvent& event) {
  if (event.GetEventType() == wxEVT_CHAR_HOOK && form_->computing_ &&
      static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) {
    form_->BtnPrerusClick();
    return Event_Processed;
  }
  return Event_Skip;
}

TFrmHlavni::~TFrmHlavni() = default;

void TFrmHlavni::FormCreate() {
  CenterOnScreenAsDesigned();
  clearPicture();
  State.SegmentMode = false;
  State.Interrupted = false;
  State.StartIndex = 0;
}

void TFrmHlavni::clearPicture() {
  forms::MemoryMessage need("Pro obrázek této velikosti není dost paměti.");
  Image1->Clear();
}

// During a run the request is only recorded. Otherwise the whole figure is redrawn from point 0,
// with EndIndex one lower in segment mode. The guard puts both back even if the drawing throws, so
// the next segment click continues where it stopped.
void TFrmHlavni::FormResize() {
  if (computing_) {
    resizePending_ = true;  // the list is being rebuilt; redraw once the computation has ended
    return;
  }
  clearPicture();
  const int saved = State.StartIndex;
  State.StartIndex = 0;
  if (State.SegmentMode) --State.EndIndex;
  Finally restore{[this, saved] {
    State.StartIndex = saved;
    if (State.SegmentMode) ++State.EndIndex;
  }};
  ActVykresli.Execute();
}

void TFrmHlavni::FormClose() {
  State.StartIndex = 0;
  State.EndIndex = 0;
}

// Called by the cleanup of every run. A pending close wins and is queued with CallAfter, so it
// runs once the handler has unwound and computing_ is false, which OnCloseQuery then accepts. A
// pending resize is cleared before being queued, so it is queued once.
void TFrmHlavni::finishComputation() {
  if (closeRequested_) {
    CallAfter([this] { Close(); });
    return;
  }
  if (resizePending_) {
    resizePending_ = false;
    CallAfter([this] { forms::guarded(this, [this] { FormResize(); }); });
  }
}

void TFrmHlavni::focusStopButton() {
  // A disabled button drops the keyboard focus and the form would then get no keys at all
  // (Escape included): "Přerušit", which a run leaves enabled, takes it over.
  wxWindow* f = FindFocus();
  if (f == BtnVykresli || f == BtnKresliSegmenty) BtnPrerus->SetFocus();
}

// ActKresli stays disabled during the computation, so a pumped Enter or "Vykreslit" cannot nest a
// second one. It is enabled again before drawing, and ActVykresli records and restores that state.
// Drawing follows only a finished, valid computation with no close waiting. Interrupted is cleared
// after both steps.
void TFrmHlavni::ActKresliExecute() {
  State.SegmentMode = false;
  Finally clearInterrupt{[this] { State.Interrupted = false; }};
  focusStopButton();
  ActKresli.SetEnabled(false);
  {
    Finally enable{[this] { ActKresli.SetEnabled(true); }};
    ActSpocitejBody.Execute();
  }
  if (!State.Interrupted && State.InputsValid && !closeRequested_) {
    clearPicture();
    ActVykresli.Execute();
  }
}

// The inputs are read before the run, so edits typed during it do not affect it. computing_ and
// the disabled save last just for the inner scope, even on an exception. The error is shown after
// that scope, then the field it names gets the focus.
void TFrmHlavni::ActSpocitejBodyExecute() {
  SpiroInputs in{EdtSegment->Text(),  EdtOpak->Text(),          EdtUhel->Text(),         EdtOpacKrok->Text(),
                 EdtSilaCary->Text(), EdtSilaVnitrCary->Text(), ChBVnitrCara->Checked(), Panel3->Color(),
                 Panel4->Color(),     Panel1->Color()};
  std::optional<InputError> error;
  {
    computing_ = true;
    ActUloz.SetEnabled(false);
    Finally done{[this] {
      computing_ = false;
      ActUloz.SetEnabled(true);
      finishComputation();
    }};
    FormProgress progress(ProgressBar1, std::chrono::milliseconds(30));
    forms::MemoryMessage need("Pro body spirolaterály není dost paměti. Zadejte menší počet segmentů nebo opakování.");
    error = rivizurereruv::ActSpocitejBody(State, in, progress);
  }
  if (error) {
    forms::dialogs().message(this, error->message, forms::MessageKind::Error, forms::Buttons::Ok);
    switch (error->field) {
      case InputField::EdtSegment: EdtSegment->SetFocus(); break;
      case InputField::EdtOpak: EdtOpak->SetFocus(); break;
      case InputField::EdtUhel: EdtUhel->SetFocus(); break;
      case InputField::EdtOpacKrok: EdtOpacKrok->SetFocus(); break;
      case InputField::EdtSilaCary: EdtSilaCary->SetFocus(); break;
      case InputField::None: break;
    }
  }
}

void TFrmHlavni::ActVykresliExecute() {
  if (computing_) return;  // a pumped event asked for a drawing while one runs
  // Zoom text that is not a whole number counts as 0.
  DrawSettings settings{forms::parseInt(EdtZoom->Text()).value_or(0), CBCara->ItemIndex(), ChBVnitrCara->Checked()};
  PaintCanvas canvas(Image1->Canvas());
  // The drawing pumps events like the computation: the same commands wait, "Přerušit", Escape
  // and closing stop it.
  computing_ = drawing_ = true;
  State.Interrupted = false;
  // ActKresli's prior state is restored afterwards, so redraws started by resizing or the segment
  // button leave it as they found it.
  const bool kresli = ActKresli.Enabled();
  focusStopButton();
  ActKresli.SetEnabled(false);
  ActUloz.SetEnabled(false);
  Finally done{[this, kresli] {
    computing_ = drawing_ = false;
    State.Interrupted = false;
    ActKresli.SetEnabled(kresli);
    ActUloz.SetEnabled(true);
    Image1->Show();
    finishComputation();
  }};
  DrawProgress progress(ProgressBar1, Image1);
  forms::MemoryMessage need("Pro vykreslení spirolaterály není dost paměti.");
  rivizurereruv::ActVykresli(State, canvas, settings, progress);
}

// Refused during a run. It offers the raster formats of kPictureFormats, each given the on-screen
// picture whatever size is asked. Then come HPGL and SVG drawn from State, and the .slc file of
// the four figure texts.
void TFrmHlavni::ActUlozExecute() {
  if (computing_) return;
  const SaveFields fields{{EdtSegment->Text(), EdtOpak->Text(), EdtUhel->Text(), EdtOpacKrok->Text()},
                          EdtSilaCary->Text(),
                          EdtSilaVnitrCary->Text(),
                          ChBVnitrCara->Checked()};
  const paint::Bitmap& picture = Image1->Picture();
  // the program's own formats: their failures in the words of its text files
  const auto own = [](std::function<void(const std::string&)> write) {
    return [write](const std::string& path, picturesave::Size) {
      try {
        write(path);
      } catch (const forms::FileError& e) {
        throw figures::Error(fileErrorText(e), e.path());
      }
    };
  };
  picturesave::Request q;
  q.parent = this;
  q.language = wxglue::Language::Czech;
  q.title = "Uložit jako";
  for (imageio::PictureFormat f : kPictureFormats)
    q.offers.push_back(picturesave::picture(f, "Rastr {name} ({pattern})"));
  q.offers.push_back(picturesave::other("Hewlett-Packard Graphics Language (*.plt)", "*.plt", {".plt"},
                                        own([this](const std::string& p) { saveHpgl(p, State); })));
  q.offers.push_back(picturesave::other(
      "Scalable Vector Graphics (*.svg)", "*.svg", {".svg"}, own([&](const std::string& p) {
        saveSvg(p, State, picture.width(), picture.height(), fields.outerWidth, fields.innerWidth, fields.innerLine);
      })));
  q.offers.push_back(
      picturesave::other("Spirolaterální křivka (*.slc)", "*.slc", {".slc"},
                         own([&](const std::string& p) { forms::writeFileAtomic(p, slcText(fields.parameters)); })));
  q.render = [&picture](picturesave::Size) { return picture; };
  q.options = pictureOptions();
  q.tell = [this](wxWindow*, const std::string& text) {
    forms::dialogs().message(this, text, forms::MessageKind::Error, forms::Buttons::Ok);
  };
  picturesave::save(q);
}

void TFrmHlavni::Otevrit1Click() {
  auto choice = forms::dialogs().open(this, kOpenFilter);
  if (choice) OpenFile(choice->path);
}

// The fields are set only after the whole file was read, so a failed read changes none. Widths,
// colours and style stay as they are, and nothing is recomputed.
void TFrmHlavni::OpenFile(const std::string& path) {
  SlcTexts t;
  try {
    t = readSlc(path);
  } catch (const forms::FileError& e) {
    throw figures::Error(fileErrorText(e), e.path());
  }
  EdtSegment->SetText(t.segments);
  EdtOpak->SetText(t.repetitions);
  EdtUhel->SetText(t.angle);
  EdtOpacKrok->SetText(t.reversedSteps);
}

void TFrmHlavni::BtnPrerusClick() { State.Interrupted = true; }

// Nothing happens while ActKresli is disabled, that is during a run. Segment mode is set even for
// a style other than kUsecky, which then ends the click. The first click, or one after the last
// segment, computes the points again.
void TFrmHlavni::BtnKresliSegmentyClick() {
  if (!ActKresli.Enabled()) return;
  State.SegmentMode = true;
  if (CBCara->ItemIndex() != kUsecky) return;
  if (State.StartIndex == 0 || State.DrawingComplete) {
    clearPicture();
    Image1->Show();
    ActKresli.SetEnabled(false);  // no nested computation from Enter or "Vykreslit"
    {
      Finally enable{[this] { ActKresli.SetEnabled(true); }};
      ActSpocitejBody.Execute();
    }
    if (!State.InputsValid && State.StartIndex >= State.lastIndex()) {
      // A failed restart: begin the next click afresh instead of sticking past the last point.
      State.StartIndex = 0;
      State.EndIndex = 1;
      State.DrawingComplete = false;
      return;
    }
    State.EndIndex = State.StartIndex + 1;
    State.DrawingComplete = false;
  }
  // Example: with lastIndex 3 the clicks draw from StartIndex 0, 1 and 2. The third leaves
  // StartIndex at 3 with DrawingComplete set, so the next click recomputes.
  if (State.lastIndex() > State.StartIndex) {
    ActVykresli.Execute();
    ++State.StartIndex;
    State.EndIndex = State.StartIndex + 1;
    if (State.StartIndex == State.lastIndex()) State.DrawingComplete = true;
  }
}

// Matches the kUsecky check in BtnKresliSegmentyClick.
void TFrmHlavni::CBCaraChange() { BtnKresliSegmenty->Enable(CBCara->ItemIndex() == kUsecky); }

// Refused during a run. Yes only saves and keeps the figure. Only No resets the fields to the
// constructor's defaults and empties the points and the picture.
void TFrmHlavni::Nov1Click() {
  if (computing_) return;
  auto a = forms::dialogs().message(this, "Chcete uložit spirolaterálu?", forms::MessageKind::Confirmation,
                                    forms::Buttons::YesNoCancel);
  if (a == forms::Answer::Yes) {
    ActUloz.Execute();
    return;
  }
  if (a != forms::Answer::No) return;
  std::vector<TBod>().swap(State.Points);  // clear() would keep the memory of a large figure
  clearPicture();
  EdtSegment->SetText("3");
  EdtOpak->SetText("4");
  EdtUhel->SetText("90");
  EdtOpacKrok->SetText("0;0;0");
  EdtSilaCary->SetText("1");
  EdtSilaVnitrCary->SetText("1");
  EdtZoom->SetText("0");
  Panel3->SetColor(paint::kBlack);
  Panel4->SetColor(paint::kWhite);
  CBCara->SetItemIndex(0);
  ChBVnitrCara->SetChecked(false);
  State.SegmentMode = false;
  State.Interrupted = false;
  State.DrawingComplete = false;
  State.StartIndex = 0;
}

void TFrmHlavni::Konec1Click() { Close(); }

void TFrmHlavni::Oprogramu1Click() {
  TFrmOprog about(this);
  about.ShowModal();
}

// The colour changes only when the dialog is confirmed.
void TFrmHlavni::PanelClick(forms::ColorPanel* panel) {
  if (ColorDialog1.Execute(this)) panel->SetColor(ColorDialog1.Color);
}

}  // namespace rivizurereruv

/*
 * Holds the program's fixed UI resources: a message translation table, menu bars, accelerators, a
 * command-id string table, toolbar layouts and images, the program icon, the About dialog and the
 * symmetry panels for each lattice type. Each accessor builds its data once in a function-local
 * static and returns a reference to it, so every caller shares one immutable copy. Numeric command
 * ids such as 32771–32785 are used in several tables (menus, strings, toolbars and the drawing
 * switch), so a change to one id has to be made in all of them. Panels are laid out by a generator
 * helper, and symmetryPanel chooses one through the KALMETRA_LATTICE_TYPES list.
 */
#include "kalmetra/res/resources.h"

#include <wx/artprov.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "docview/frames.h"
#include "figures/program_icon_wx.h"
#include "paint/dc.h"
#include "wxglue/image.h"

namespace kalmetra::res {

using namespace docview;

// Each pair maps a message to its Czech text, and both halves keep the same printf placeholders in
// the same order. For example, the exit-status entry has %s, %s, %d on both sides, so a translated
// string formats with the original arguments.
const std::vector<wxglue::Translation>& translations() {
  static const std::vector<wxglue::Translation> t{
      {"Save changes to %s?", "Uložit změny do %s?"},
      {"Failed to save document.", "Dokument se nepodařilo uložit."},
      {"Failed to open document.", "Dokument se nepodařilo otevřít."},
      {"Not a regular file.", "Nejde o obyčejný soubor."},
      {"The file is larger than %llu MB.", "Soubor je větší než %llu MB."},
      {"Unexpected file format.", "Neočekávaný formát souboru."},
      {"File \"%s\" not found.", "Soubor „%s“ nebyl nalezen."},
      {"A file named \"%s\" already exists. Do you want to replace it?",
       "Soubor s názvem „%s“ již existuje. Chcete jej nahradit?"},
      {"Printing failed: %s", "Tisk selhal: %s"},
      {"Failed to launch help.", "Nápovědu se nepodařilo otevřít."},
      {"The help file %s does not exist.", "Soubor nápovědy %s neexistuje."},
      {"The help file %s cannot be shown: %s, which starts the browser, is missing.",
       "Soubor nápovědy %s nelze zobrazit: chybí program %s, který spouští prohlížeč."},
      {"The help file %s cannot be shown: %s could not be started.",
       "Soubor nápovědy %s nelze zobrazit: program %s se nepodařilo spustit."},
      {"The help file %s cannot be shown: %s found no browser that could show it (exit status %d).",
       "Soubor nápovědy %s nelze zobrazit: program %s nenašel prohlížeč, který by jej zobrazil (návratový kód %d)."},
      {"&Next Window\tCtrl+F6", "&Další okno\tCtrl+F6"},
      {"&Previous Window\tCtrl+Shift+F6", "&Předchozí okno\tCtrl+Shift+F6"},
      {"Other...", "Jiná..."},
  };
  return t;
}

// Menu bar for when no document is open. It has no Close, Save, Edit or Window commands, and an
// empty {} entry is a separator. The trailing true is set on the two View toggle items.
const MenuDef& menuNoDocument() {
  static const MenuDef m{
      {"&Soubor",
       {{kCmdFileNew, "&Nový\tCtrl+N"},
        {kCmdFileOpen, "&Otevřít...\tCtrl+O"},
        {},
        {kCmdPrintSetup, "Nastavení tiská&rny..."},
        {},
        {kCmdMruFirst, "Recent File"},
        {},
        {kCmdAppExit, "&Konec"}}},
      {"&Zobrazit", {{kCmdViewToolbar, "&Toolbar", true}, {kCmdViewStatusBar, "&Status Bar", true}}},
      {"Nápo&věda", {{kCmdHelpIndex, "&Témata nápovědy"}, {}, {kCmdAppAbout, "&O aplikaci Kalmetra..."}}},
  };
  return m;
}

// Menu bar used while a document is open. It adds the document, print, Edit, Settings and Window
// commands. Ids 32785 and 32784 have no named constant here but match entries in strings().
const MenuDef& menuDocument() {
  static const MenuDef m{
      {"&Soubor",
       {{kCmdFileNew, "&Nový\tCtrl+N"},
        {kCmdFileOpen, "&Otevřít...\tCtrl+O"},
        {kCmdFileClose, "&Zavřít"},
        {kCmdFileSave, "&Uložit\tCtrl+S"},
        {kCmdFileSaveAs, "Uložit j&ako..."},
        {32785, "&Exportovat obrázek..."},
        {},
        {kCmdPrint, "&Tisk...\tCtrl+P"},
        {kCmdPrintPreview, "Ná&hled"},
        {kCmdPrintSetup, "Nastavení tiská&rny..."},
        {},
        {kCmdMruFirst, "Recent File"},
        {},
        {kCmdAppExit, "&Konec"}}},
      {"Úpr&avy",
       {{kCmdEditUndo, "&Zpět\tCtrl+Z"},
        {},
        {kCmdEditCut, "&Vyjmout\tCtrl+X"},
        {kCmdEditCopy, "&Kopírovat\tCtrl+C"},
        {kCmdEditPaste, "V&ložit\tCtrl+V"}}},
      {"&Zobrazit", {{kCmdViewToolbar, "&Toolbar", true}, {kCmdViewStatusBar, "&Status Bar", true}}},
      {"&Nastavení", {{32784, "&Transparentní barva"}}},
      {"&Okno",
       {{kCmdWindowNew, "&Nové okno"},
        {kCmdWindowCascade, "&Uspořádat"},
        {kCmdWindowTile, "&Rozdělit"},
        {kCmdWindowArrange, "Uspořádat &ikony"}}},
      {"Nápo&věda", {{kCmdHelpIndex, "&Témata nápovědy"}, {}, {kCmdAppAbout, "&O aplikaci Kalmetra..."}}},
  };
  return m;
}

// Several commands are bound twice: copy to Ctrl+C and Ctrl+Insert, paste to Ctrl+V and
// Shift+Insert, cut to Ctrl+X and Shift+Delete, and undo to Ctrl+Z and Alt+Backspace. F6 and
// Shift+F6 send pane commands that appear in no menu here.
const std::vector<Accel>& accelerators() {
  static const std::vector<Accel> a{{wxACCEL_CTRL, 'N', kCmdFileNew},        {wxACCEL_CTRL, 'O', kCmdFileOpen},
                                    {wxACCEL_CTRL, 'S', kCmdFileSave},       {wxACCEL_CTRL, 'P', kCmdPrint},
                                    {wxACCEL_CTRL, 'C', kCmdEditCopy},       {wxACCEL_CTRL, WXK_INSERT, kCmdEditCopy},
                                    {wxACCEL_CTRL, 'V', kCmdEditPaste},      {wxACCEL_SHIFT, WXK_INSERT, kCmdEditPaste},
                                    {wxACCEL_CTRL, 'X', kCmdEditCut},        {wxACCEL_SHIFT, WXK_DELETE, kCmdEditCut},
                                    {wxACCEL_CTRL, 'Z', kCmdEditUndo},       {wxACCEL_ALT, WXK_BACK, kCmdEditUndo},
                                    {wxACCEL_NORMAL, WXK_F1, kCmdHelpIndex}, {wxACCEL_NORMAL, WXK_F6, kCmdNextPane},
                                    {wxACCEL_SHIFT, WXK_F6, kCmdPrevPane}};
  return a;
}

// Each text has two parts separated by a newline: a longer description before it and a short name
// after it. For example, 32785 gives "Uložit vzorek jako obrázek PNG, JPEG nebo TIFF" and
// "Exportovat obrázek".
const StringTable& strings() {
  static const StringTable t({
      {32771, "Načtení bitmapy\nNačtení bitmapy"},
      {32772, "Trojúhelníková síť\nTrojúhelníková síť"},
      {32773, "Čtyřúhelníková síť\nČtyřúhelníková síť"},
      {32774, "Šestiúhelníková síť\nŠestiúhelníková síť"},
      {32775, "Zobrazení/Schování sítě\nZobrazení/Schování sítě"},
      {32776, "Volný pohyb\nVolný pohyb"},
      {32777, "Zvetšování/Zmenšování\nZvetšování/Zmenšování"},
      {32778, "Šikmení\nŠikmení"},
      {32779, "Otáčení\nOtáčení"},
      {32780, "Šikmení\nŠikmení"},
      {32783, "Změna barvy vzorku\n Změna barvy vzorku"},
      {32784, "Nastavit transparentní barvu\nTransparentní barva"},
      {32785, "Uložit vzorek jako obrázek PNG, JPEG nebo TIFF\nExportovat obrázek"},
      {kCmdFileNew, "Otevřít nový dokument\nNový"},
      {kCmdFileOpen, "Otevřít existující dokument\nOtevřít"},
      {kCmdFileClose, "Zavřít aktivní dokument\nZavřít"},
      {kCmdFileSave, "Uložit aktivní dokument\nUložit"},
      {kCmdFileSaveAs, "Uložit aktivní dokument pod novým jménem\nUložit jako"},
      {kCmdPrintSetup, "Změnit tiskárnu a nastavení tisku\nNastavení tiskárny"},
      {kCmdPrint, "Vytisknout aktivní dokument\nTisk"},
      {kCmdPrintPreview, "Zobrazit celé stránky\nNáhled"},
      {kCmdAppAbout, "Zobrazit informace o programu\nO programu"},
      {kCmdAppExit, "Ukončit aplikaci s dotazem na uložení dokumentů\nKonec"},
      {kCmdHelpIndex, "Zobrazit témata nápovědy\nTémata nápovědy"},
      {kCmdContextHelp, "Zobrazit nápovědu pro klepnuté tlačítko, nabídku nebo okno\nNápověda"},
      {kCmdEditCopy, "Kopírovat výběr do schránky\nKopírovat"},
      {kCmdEditCut, "Vyjmout výběr do schránky\nVyjmout"},
      {kCmdEditPaste, "Vložit obsah schránky\nVložit"},
      {kCmdEditUndo, "Zpět poslední akci\nZpět"},
      {kCmdWindowNew, "Otevřít další okno aktivního dokumentu\nNové okno"},
      {kCmdWindowCascade, "Uspořádat okna tak, aby se překrývala\nUspořádat"},
      {kCmdWindowTile, "Uspořádat okna vedle sebe\nRozdělit"},
      {kCmdWindowArrange, "Uspořádat ikony v dolní části okna\nUspořádat ikony"},
      {kCmdViewToolbar, "Zobrazit nebo skrýt panel nástrojů\nPřepnout panel nástrojů"},
      {kCmdViewStatusBar, "Zobrazit nebo skrýt stavový řádek\nPřepnout stavový řádek"},
  });
  return t;
}

// An empty {} entry is a separator. These buttons give no style and so use the default, and all of
// their images come from the art provider in toolbarImage.
const std::vector<ToolbarButton>& toolbarMain() {
  static const std::vector<ToolbarButton> b{{kCmdFileNew},   {kCmdFileOpen},
                                            {kCmdFileSave},  {},
                                            {kCmdEditCut},   {kCmdEditCopy},
                                            {kCmdEditPaste}, {},
                                            {kCmdPrint},     {},
                                            {kCmdAppAbout},  {kCmdContextHelp}};
  return b;
}

// Three check buttons and a separator come first, followed by one Group button per entry of
// KALMETRA_LATTICE_TYPES. Adding a type to that list adds its button here automatically.
const std::vector<ToolbarButton>& toolbarLattice() {
  static const std::vector<ToolbarButton> b{{32771, ButtonStyle::Check},
                                            {32775, ButtonStyle::Check},
                                            {32783, ButtonStyle::Check},
                                            {},
#define KALMETRA_TYPE_BUTTON(Name, code, command, ...) {command, ButtonStyle::Group},
                                            KALMETRA_LATTICE_TYPES(KALMETRA_TYPE_BUTTON)};
#undef KALMETRA_TYPE_BUTTON
  return b;
}

// The five mode buttons are all Group style, and 32780 is placed before 32779.
const std::vector<ToolbarButton>& toolbarModes() {
  static const std::vector<ToolbarButton> b{{32776, ButtonStyle::Group},
                                            {32777, ButtonStyle::Group},
                                            {32778, ButtonStyle::Group},
                                            {32780, ButtonStyle::Group},
                                            {32779, ButtonStyle::Group}};
  return b;
}

namespace {

// Design size of the drawn images in logical units. toolbarImage also passes it as the requested
// size to the art provider.
constexpr int kImageWidth = 16, kImageHeight = 15;

// The program's own button images, designed in 16 x 15 pixels and drawn at `scale` times that, with
// lines `scale` pixels wide. Lines alone (the lattice, the arrows, the turn) are drawn in `ink`, which a
// dark theme makes light: black would vanish on its dark and pressed buttons.
wxBitmap drawn(int command, int scale, paint::Color ink) {
  // For example, scale 2 gives a 32 x 30 pixel bitmap.
  paint::Bitmap b(kImageWidth * scale, kImageHeight * scale);
  // The grey fill is the colour that the mask at the end makes transparent.
  b.fill(paint::rgb(192, 192, 192));
  paint::DC dc(b);
  // Under the anisotropic mapping the drawing code below keeps using 16 x 15 coordinates at any
  // scale. At scale 1 no mapping is set, so coordinates are already pixels.
  if (scale > 1) {
    dc.setMapMode(paint::MapMode::Anisotropic);
    dc.setWindowExt(kImageWidth, kImageHeight);
    dc.setViewportExt(kImageWidth * scale, kImageHeight * scale);
  }
  // At scale > 1, a pen of width 1 in logical units is stretched by the mapping to `scale` pixels,
  // which gives the line width the header promises.
  const int width = scale > 1 ? 1 : 0;
  // The black pen and white brush are kept in locals so they stay selected while the shapes in the
  // switch are drawn.
  auto pen = dc.select(paint::Pen{paint::PenStyle::Solid, width, paint::kBlack});
  auto brush = dc.select(paint::Brush::solid(paint::kWhite));
  auto poly = [&](std::initializer_list<paint::Point> pts) { dc.polygon(std::vector<paint::Point>(pts)); };
  // Cases that draw plain lines keep this result in `inked` for their block, so those lines use
  // `ink` instead of black.
  auto lines = [&] { return dc.select(paint::Pen{paint::PenStyle::Solid, width, ink}); };
  switch (command) {
    // An unknown id reaches default and draws nothing, so its image is the grey fill, which the
    // mask turns fully transparent.
    case 32771:  // motif: a small picture
      dc.rectangle(1, 2, 15, 13);
      dc.fillRect({3, 4, 8, 8}, paint::Brush::solid(paint::rgb(200, 0, 0)));
      dc.fillRect({8, 7, 13, 11}, paint::Brush::solid(paint::rgb(0, 0, 200)));
      break;
    case 32775: {  // lattice lines
      auto inked = lines();
      // x takes the values 2, 8 and 14 and y takes 2, 7 and 12, giving three vertical and three
      // horizontal lines.
      for (int x = 2; x <= 14; x += 6) dc.moveTo(x, 1), dc.lineTo(x, 14);
      for (int y = 2; y <= 13; y += 5) dc.moveTo(1, y), dc.lineTo(15, y);
      break;
    }
    case 32783: {  // pattern colour
      dc.fillRect({1, 2, 6, 13}, paint::Brush::solid(paint::rgb(220, 0, 0)));
      dc.fillRect({6, 2, 11, 13}, paint::Brush::solid(paint::rgb(0, 160, 0)));
      dc.fillRect({11, 2, 15, 13}, paint::Brush::solid(paint::rgb(0, 0, 220)));
      break;
    }
    // The polygon cases are outlined with the black pen and filled with the white brush selected
    // above.
    case 32772: poly({{8, 1}, {15, 13}, {1, 13}}); break;
    case 32773: poly({{4, 2}, {15, 2}, {12, 13}, {1, 13}}); break;
    case 32774: poly({{4, 1}, {11, 1}, {15, 7}, {11, 13}, {4, 13}, {1, 7}}); break;
    case 32776: {  // free move: arrows
      auto inked = lines();
      dc.moveTo(8, 1), dc.lineTo(8, 14), dc.moveTo(1, 7), dc.lineTo(15, 7);
      // The arrowheads are filled white and outlined in `ink`, and they are drawn at the top and
      // bottom ends of the vertical line only.
      poly({{8, 0}, {11, 3}, {5, 3}}), poly({{8, 14}, {11, 11}, {5, 11}});
      break;
    }
    case 32777:  // zoom: two squares
      dc.rectangle(1, 6, 8, 14), dc.rectangle(5, 1, 15, 11);
      break;
    case 32778: poly({{5, 2}, {15, 2}, {11, 13}, {1, 13}}); break;
    case 32780: poly({{1, 1}, {10, 4}, {15, 14}, {6, 11}}); break;
    case 32779: {  // rotation: three quarters of a circle with a head at its end
      auto inked = lines();
      // The arc's bounding box is 2..14 on both axes, and the triangle forms the head near its
      // endpoint (14, 8).
      dc.arc(2, 2, 14, 14, 8, 2, 14, 8);
      poly({{11, 8}, {15, 5}, {15, 11}});
      break;
    }
    default: break;
  }
  // the button face grey the images are drawn on is the toolbar's own background
  wxImage image = wxglue::toWxImage(b);
  // Any pixel drawn in exactly RGB 192, 192, 192 also becomes transparent, so shapes must avoid
  // that colour.
  image.SetMaskColour(192, 192, 192);
  return wxBitmap(image);
}

}  // namespace

// The nine standard commands get platform art at 16 x 15. Every other id is drawn by drawn() at
// whatever scales docview::drawnImage asks for.
wxBitmapBundle toolbarImage(int command) {
  const wxSize size(kImageWidth, kImageHeight);
  const auto art = [&](const wxArtID& id) { return wxArtProvider::GetBitmapBundle(id, wxART_TOOLBAR, size); };
  switch (command) {
    case kCmdFileNew: return art(wxART_NEW);
    case kCmdFileOpen: return art(wxART_FILE_OPEN);
    case kCmdFileSave: return art(wxART_FILE_SAVE);
    case kCmdEditCut: return art(wxART_CUT);
    case kCmdEditCopy: return art(wxART_COPY);
    case kCmdEditPaste: return art(wxART_PASTE);
    case kCmdPrint: return art(wxART_PRINT);
    case kCmdAppAbout: return art(wxART_INFORMATION);
    case kCmdContextHelp: return art(wxART_HELP);
    default: {
      // The theme is read once per call and `ink` is captured by value, so after a theme change
      // toolbarImage has to be called again to get a recoloured image.
      const paint::Color ink = wxSystemSettings::GetAppearance().IsDark() ? paint::rgb(235, 235, 235) : paint::kBlack;
      return docview::drawnImage(size, [command, ink](int scale) { return drawn(command, scale, ink); });
    }
  }
}

// The program icon is requested at 32 pixels.
wxBitmap programIcon() { return figures::programIconBitmap(32); }

const DialogTemplate& aboutDialog() {
  // The dialog is 235 by 55 units, and each control gives its x, y, width and height in those
  // units.
  static const DialogTemplate d{"About Kalmetra",
                                235,
                                55,
                                {{ControlKind::Static, wxID_ANY, "Kalmetra", 40, 10, 119, 8},
                                 {ControlKind::Static, wxID_ANY, "Vzory tapet, verze 1.0.0.1, 2026", 40, 25, 130, 8},
                                 {ControlKind::DefaultButton, wxID_OK, "OK", 178, 7, 50, 14}}};
  return d;
}

namespace {

// Row labels, indexed by the first value of each row pair: 0 is translation, 1–3 are rotations, 4
// is reflection and 5 is glide reflection.
const char* const kRowNames[] = {"Posunutí",      "Otočení o 180°",  "Otočení o 120°",
                                 "Otočení o 90°", "Zrcadlový odraz", "Klouzavý odraz"};

// rows: (label index, box ids a..d); disabled rows start greyed in the template
DialogTemplate panel(std::vector<std::pair<int, std::vector<int>>> rows, std::vector<bool> disabled, int edges) {
  // Every panel is 110 by 201 units with an empty title, whatever its row count.
  DialogTemplate d{"", 110, 201, {}};
  const char* letters[] = {"a", "b", "c", "d"};
  // With four edges, the column letters sit at x = 8, 20, 32 and 44, above the checkboxes at 6,
  // 18, 30 and 42.
  for (int e = 0; e < edges; ++e)
    d.controls.push_back({ControlKind::Static, wxID_ANY, letters[e], 8 + 12 * e, 8, 6, 8});
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Rows are 12 units apart starting at 16: four rows end at y = 52 and six at 76.
    const int y = 16 + 12 * int(r);
    for (int e = 0; e < edges; ++e)
      d.controls.push_back(
          {ControlKind::CheckBox, rows[r].second[std::size_t(e)], "", 6 + 12 * e, y, 8, 10, disabled[r]});
    // Labels start at x = 54, just past the widest possible box column, which ends at 42 + 8 = 50.
    d.controls.push_back({ControlKind::Static, wxID_ANY, kRowNames[rows[r].first], 54, y + 1, 56, 8});
  }
  // The group-name field and the update button have fixed positions and do not move with the
  // number of rows.
  d.controls.push_back({ControlKind::ReadOnlyEdit, kIdGroupName, "", 7, 89, 43, 14});
  d.controls.push_back({ControlKind::Button, kIdUpdate, "Aktualizuj mřížku", 23, 180, 63, 14});
  return d;
}

// the panel of each type, named <Name>Panel() for the list of types
const DialogTemplate& TrianglePanel() {
  // A lambda initialises the static so the shape radios can be appended after the generic layout
  // is built.
  static const DialogTemplate d = [] {
    DialogTemplate t =
        panel({{1, {1064, 1008, 1046}}, {2, {1065, 1053, 1031}}, {3, {1066, 1054, 1033}}, {4, {1067, 1055, 1049}}},
              {true, true, true, false}, 3);
    // These radios start at y = 62, below the fourth row at y = 52. Only the first radio sets the
    // trailing true.
    t.controls.push_back({ControlKind::Radio, kIdShapeEquilateral, "Rovnostranné", 5, 62, 61, 10, false, true});
    t.controls.push_back({ControlKind::Radio, kIdShapeRightIsosceles, "Pravoúhlé (rovnoramenné)", 5, 71, 99, 10});
    t.controls.push_back({ControlKind::Radio, kIdShapeRight, "Pravoúhlé", 5, 80, 48, 10});
    return t;
  }();
  return d;
}

const DialogTemplate& QuadPanel() {
  // The quad panel has all six rows with four edges, and every row except translation starts
  // greyed.
  static const DialogTemplate d = panel({{0, {1063, 1029, 1045, 1028}},
                                         {1, {1064, 1008, 1046, 1034}},
                                         {2, {1065, 1053, 1031, 1030}},
                                         {3, {1066, 1054, 1033, 1032}},
                                         {4, {1067, 1055, 1049, 1009}},
                                         {5, {1068, 1056, 1050, 1007}}},
                                        {false, true, true, true, true, true}, 4);
  return d;
}

const DialogTemplate& HexagonPanel() {
  // The hexagon panel has translation and two rotation rows over three edges.
  static const DialogTemplate d =
      panel({{0, {1063, 1029, 1045}}, {1, {1064, 1008, 1046}}, {2, {1065, 1053, 1031}}}, {false, true, true}, 3);
  return d;
}

}  // namespace

// The macro expands to one if per lattice type, pairing that type's Name##Panel() template with
// its panel field. A type with no match falls back to the quad panel, and this relies on the list
// containing Quad so that the recursive call returns at once.
PanelResource symmetryPanel(LatticeType type) {
#define KALMETRA_TYPE_PANEL(Name, code, command, bit, panel) \
  if (type == k##Name) return {Name##Panel(), panel};
  KALMETRA_LATTICE_TYPES(KALMETRA_TYPE_PANEL)
#undef KALMETRA_TYPE_PANEL
  return symmetryPanel(kQuad);
}

}  // namespace kalmetra::res

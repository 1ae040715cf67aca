/*
 * Builds the program's fixed UI resources: menus, accelerators, prompt strings, toolbar button
 * layouts and dialog templates. Menus start as trees of Item values from menuTree and contextTree.
 * flatten reduces a tree to the layer's one-level MenuDef for mainMenu and contextMenu, while
 * buildMenu walks it recursively into wx menus, asking checkCommands for check items and strings
 * for each prompt. Each table is a function-local static, built on first call and returned by
 * reference, so all callers share one instance. The build functions instead allocate new wx
 * objects on every call, and the caller takes the returned object.
 */
#include "attract/res/resources.h"

#include <map>
#include <string>

#include "attract/attractor.h"
#include "docview/frames.h"

namespace attract::res {

using docview::Accel;
using docview::ButtonStyle;
using docview::Control;
using docview::ControlKind;
using docview::DialogTemplate;
using docview::kSeparator;
using docview::ToolbarButton;

namespace {

// Menus with sub-menus: the layer's tables are one level deep, so the finder's nested popups are
// built here from a tree of items, with the layer's identifier shifting and prompts.
struct Item {
  // Defaults to kSeparator, so the value-initialised Item that sep() returns is a separator.
  int id = kSeparator;
  std::string text;
  std::vector<Item> sub;  // a popup when not empty
};

Item sep() { return {}; }
Item cmd(int id, std::string text) { return {id, std::move(text), {}}; }
// A popup gets id -1, but it is recognised by its non-empty sub list: buildMenu tests sub before
// id, and flatten maps any negative id to kSeparator.
Item popup(std::string text, std::vector<Item> sub) { return {-1, std::move(text), std::move(sub)}; }

// Inserts a separator before every fourth letter after the first. For 'E'..'P' (12 letters)
// separators land before 'I' and 'M'. For 'Y'..'^' (six characters) there is one, before ']'.
std::vector<Item> caseItems(char first, char last) {
  std::vector<Item> items;
  for (char c = first; c <= last; ++c) {
    if (c != first && (c - first) % 4 == 0) items.push_back(sep());
    // caseCommand maps 'E' to kCmdCaseFirst, so 'E'..'^' cover kCmdCaseFirst..kCmdCaseLast, the 26
    // ids checkCommands marks as check items.
    items.push_back(cmd(caseCommand(c), caseMenuText(c)));
  }
  return items;
}

// Twelve cases in the popup itself, then the sub-popups "Ode" (eight cases) and "Special" (six).
// Both the main and context trees call this, so they hold equal copies.
Item newPopup() {
  std::vector<Item> items = caseItems('E', 'P');
  items.push_back(sep());
  items.push_back(popup("Ode", caseItems('Q', 'X')));
  items.push_back(popup("Special", caseItems('Y', '^')));
  return popup("New", items);
}

Item toolbarsPopup() { return popup("&Toolbars", {cmd(kCmdToggleConfiguration, "&Configuration")}); }

// Shared by the View menu and the context menu, so both list the same switches in the same order.
std::vector<Item> switchItems() {
  return {cmd(kCmdViewBox, "&Bounding Box\tCtrl+U"), cmd(kCmdViewCross, "&Cross\tCtrl+R"),
          cmd(kCmdBlackWhite, "Black and White"), cmd(kCmdDefaultColors, "Default Colors"),
          cmd(kCmdAdaptive, "Adaptive Degradation")};
}

std::vector<Item> pointItems() {
  return {cmd(kCmdPoints10k, "10 000 points"), cmd(kCmdPoints100k, "100 000 points"),
          cmd(kCmdPoints1M, "1 000 000 points"), cmd(kCmdAddPoints, "Add points\tNum +"),
          cmd(kCmdRemovePoints, "Remove points\tNum -")};
}

// Adds a separator before each part once something has been added. Parts of 2, 1 and 3 items give
// 2+1+1+1+3 = 8 entries. A leading empty part adds no separator.
std::vector<Item> join(std::initializer_list<std::vector<Item>> parts) {
  std::vector<Item> all;
  for (const auto& p : parts) {
    if (!all.empty()) all.push_back(sep());
    all.insert(all.end(), p.begin(), p.end());
  }
  return all;
}

// The main menu's tree, built once on first use. Its top-level popup order must match
// kMenuFile..kMenuAttractor in the header.
const std::vector<Item>& menuTree() {
  using namespace docview;
  static const std::vector<Item> tree = {
      popup("&File", {cmd(kCmdFileNew, "&New\tCtrl+N"), cmd(kCmdFileOpen, "&Open...\tCtrl+O"),
                      cmd(kCmdFileSave, "&Save\tCtrl+S"), cmd(kCmdFileSaveAs, "Save &As..."),
                      cmd(kCmdSavePicture, "Save P&icture..."), sep(), cmd(kCmdJoin, "&Join"), sep(),
                      cmd(kCmdPrint, "&Print...\tCtrl+P"), cmd(kCmdPrintPreview, "Print Pre&view"),
                      cmd(kCmdPrintSetup, "P&rint Setup..."), sep(), cmd(kCmdMruFirst, "Recent File"), sep(),
                      cmd(kCmdAppExit, "E&xit")}),
      popup("&Edit", {cmd(kCmdEditUndo, "&Undo\tCtrl+Z"), sep(), cmd(kCmdEditCut, "Cu&t\tCtrl+X"),
                      cmd(kCmdEditCopy, "&Copy\tCtrl+C"), cmd(kCmdEditPaste, "&Paste\tCtrl+V")}),
      popup("&View",
            join({{toolbarsPopup(), cmd(kCmdViewStatusBar, "&Status Bar")},
                  {popup("&Panel",
                         {cmd(kCmdPanelAttractors, "&Attractors\tCtrl+T"), cmd(kCmdPanelSaved, "&Saved\tCtrl+L"),
                          cmd(kCmdPanelFavorites, "&Favorites\tCtrl+B"), cmd(kCmdPanelHistory, "&History\tCtrl+H")})},
                  switchItems(),
                  {cmd(kCmdAntialias, "Antialiasing")}})),
      popup("&Attractor", join({{newPopup(), cmd(kCmdNext, "Next\tF10"), cmd(kCmdPrevious, "Previous\tF9")},
                                {cmd(kCmdNextInSequence, "Next in seqence\tF12"),
                                 cmd(kCmdPreviousInSequence, "Previous in seqence\tF11"),
                                 cmd(kCmdIncrementPosition, "Increment position\tCtrl+F12"),
                                 cmd(kCmdDecrementPosition, "Decrement position\tCtrl+F11")},
                                {cmd(kCmdAddToSaved, "Add to Saved"), cmd(kCmdAddToFavorites, "Add to Favorites")},
                                {cmd(kCmdClearSaved, "Clear Saved"), cmd(kCmdClearFavorites, "Clear Favorites"),
                                 cmd(kCmdClearHistory, "Clear History")},
                                pointItems(),
                                {cmd(kCmdReset, "Reset")},
                                {cmd(kCmdSettings, "Settings...")}})),
      popup("&Help", {cmd(kCmdAppAbout, "&About Velmundo...")}),
  };
  return tree;
}

// Holds exactly one popup, "Context". buildContextMenu reads index 0, and contextMenu flattens it
// into a one-popup MenuDef.
const std::vector<Item>& contextTree() {
  static const std::vector<Item> tree = {
      popup("Context", join({{newPopup(), cmd(kCmdNext, "Next\tF10"), cmd(kCmdPrevious, "Previous\tF9")},
                             {cmd(kCmdAddToSaved, "Add to Saved"), cmd(kCmdAddToFavorites, "Add to Favorites")},
                             switchItems(),
                             pointItems(),
                             {cmd(kCmdSettings, "Settings...")}}))};
  return tree;
}

// Recurses into each non-empty sub list. The caller takes the returned menu, and per wx rules each
// submenu appended here belongs to its parent menu.
wxMenu* buildMenu(const std::vector<Item>& items) {
  auto* menu = new wxMenu;
  for (const Item& item : items) {
    if (!item.sub.empty()) {
      menu->AppendSubMenu(buildMenu(item.sub), wxString::FromUTF8(item.text));
    } else if (item.id == kSeparator) {
      menu->AppendSeparator();
    } else {
      bool check = false;
      // Linear scan of the 37 check ids for each item. Any id in that list becomes a wxITEM_CHECK
      // entry wherever it appears.
      for (int c : checkCommands()) check = check || c == item.id;
      // The item id goes through docview::menuId before reaching wx, and the help string comes
      // from the shared string table by the same command id.
      menu->Append(docview::menuId(item.id), wxString::FromUTF8(item.text), strings().prompt(item.id),
                   check ? wxITEM_CHECK : wxITEM_NORMAL);
    }
  }
  return menu;
}

// Keeps only two levels: each top-level popup and its direct items. A nested popup such as "New"
// becomes one entry with kSeparator as its id and its text kept; its children are dropped.
docview::MenuDef flatten(const std::vector<Item>& tree) {
  docview::MenuDef def;
  for (const Item& p : tree) {
    docview::Popup popupDef{p.text, {}};
    for (const Item& i : p.sub) popupDef.items.push_back({i.id < 0 ? kSeparator : i.id, i.text});
    def.push_back(popupDef);
  }
  return def;
}

// Depth-first search for the first popup whose text matches exactly. Plain commands are skipped
// even when their text matches, so File's "&New\tCtrl+N" never hides the "New" popup.
const Item* findPopup(const std::vector<Item>& items, const std::string& text) {
  for (const Item& i : items) {
    if (!i.sub.empty() && i.text == text) return &i;
    if (!i.sub.empty())
      if (const Item* f = findPopup(i.sub, text)) return f;
  }
  return nullptr;
}

}  // namespace

// Returns an empty string when DecodeCase yields nothing for the letter. Otherwise it gives e.g.
// "Case &E (D:2 O:2 M:12)" from the decoded dim, order and count.
std::string caseMenuText(char letter) {
  const auto info = DecodeCase(letter);
  if (!info) return {};
  // Only letters up to 'Z' get an '&' mnemonic. '[', '\\', ']' and '^' are shown as plain
  // characters.
  const std::string mark = letter <= 'Z' ? std::string("&") + letter : std::string(1, letter);
  // Kinds 0 and 1 also show the order field. Higher kinds show only dimension and count.
  if (info->kind <= 1)
    return "Case " + mark + " (D:" + std::to_string(info->dim) + " O:" + std::to_string(info->order) +
           " M:" + std::to_string(info->count) + ")";
  return "Case " + mark + " (D:" + std::to_string(info->dim) + " M:" + std::to_string(info->count) + ")";
}

const docview::MenuDef& mainMenu() {
  // The flattened table is computed once and cached, so later changes to menuTree's contents are
  // not possible without rebuilding the program.
  static const docview::MenuDef def = flatten(menuTree());
  return def;
}

const docview::MenuDef& contextMenu() {
  static const docview::MenuDef def = flatten(contextTree());
  return def;
}

// Dereferences the search result directly, so it requires menuTree to contain popups labelled
// exactly "New" and "&Toolbars". Renaming either label yields a null pointer here.
wxMenu* buildNewCaseMenu() { return buildMenu(findPopup(menuTree(), "New")->sub); }
wxMenu* buildToolbarsMenu() { return buildMenu(findPopup(menuTree(), "&Toolbars")->sub); }
wxMenu* buildContextMenu() { return buildMenu(contextTree()[0].sub); }

wxMenuBar* buildMainMenuBar() {
  auto* bar = new wxMenuBar;
  // Each top-level popup becomes one menu-bar entry. Per wx rules, the bar owns the appended menus
  // and the caller owns the bar.
  for (const Item& p : menuTree()) bar->Append(buildMenu(p.sub), wxString::FromUTF8(p.text));
  return bar;
}

// Holds the 26 case commands plus 11 toggles, 37 ids in all, built once by the immediately invoked
// lambda.
const std::vector<int>& checkCommands() {
  static const std::vector<int> ids = [] {
    std::vector<int> v;
    for (int id = kCmdCaseFirst; id <= kCmdCaseLast; ++id) v.push_back(id);
    // The casts give the initializer list one element type. The ids come from two enums, this
    // file's Command and docview's constant.
    for (int id : {int(kCmdViewBox), int(kCmdViewCross), int(kCmdBlackWhite), int(kCmdDefaultColors), int(kCmdAdaptive),
                   int(kCmdPanelAttractors), int(kCmdPanelSaved), int(kCmdPanelFavorites), int(kCmdPanelHistory),
                   int(kCmdToggleConfiguration), int(docview::kCmdViewStatusBar)})
      v.push_back(id);
    return v;
  }();
  return ids;
}

// Binds the shortcuts the menu texts advertise after their tab. It adds Alt+Right and Alt+Left as
// second keys for Next and Previous.
const std::vector<Accel>& accelerators() {
  using namespace docview;
  static const std::vector<Accel> table = {
      {wxACCEL_NORMAL, WXK_F10, kCmdNext},
      {wxACCEL_ALT, WXK_RIGHT, kCmdNext},
      {wxACCEL_NORMAL, WXK_F9, kCmdPrevious},
      {wxACCEL_ALT, WXK_LEFT, kCmdPrevious},
      {wxACCEL_NORMAL, WXK_F12, kCmdNextInSequence},
      {wxACCEL_NORMAL, WXK_F11, kCmdPreviousInSequence},
      {wxACCEL_CTRL, WXK_F12, kCmdIncrementPosition},
      {wxACCEL_CTRL, WXK_F11, kCmdDecrementPosition},
      {wxACCEL_CTRL, 'T', kCmdPanelAttractors},
      {wxACCEL_CTRL, 'L', kCmdPanelSaved},
      {wxACCEL_CTRL, 'B', kCmdPanelFavorites},
      {wxACCEL_CTRL, 'H', kCmdPanelHistory},
      // the menu names these two keys: they work
      {wxACCEL_CTRL, 'U', kCmdViewBox},
      {wxACCEL_CTRL, 'R', kCmdViewCross},
      {wxACCEL_NORMAL, WXK_NUMPAD_ADD, kCmdAddPoints},
      {wxACCEL_NORMAL, WXK_NUMPAD_SUBTRACT, kCmdRemovePoints},
      {wxACCEL_CTRL, 'N', kCmdFileNew},
      {wxACCEL_CTRL, 'O', kCmdFileOpen},
      {wxACCEL_CTRL, 'S', kCmdFileSave},
      {wxACCEL_CTRL, 'P', kCmdPrint},
      {wxACCEL_CTRL, 'Z', kCmdEditUndo},
      {wxACCEL_CTRL, 'X', kCmdEditCut},
      {wxACCEL_CTRL, 'C', kCmdEditCopy},
      {wxACCEL_CTRL, 'V', kCmdEditPaste},
  };
  return table;
}

const docview::StringTable& strings() {
  using namespace docview;
  // Built once from a std::map, so each command id has one entry. Most texts hold two parts split
  // by a newline, and several commands share identical texts, such as the three point-count
  // entries.
  static const StringTable table(std::map<int, std::string>{
      {kCmdNext, "Next\nNext Attractor"},
      {kCmdPrevious, "Previous\nPrevious Attractor"},
      {kCmdNextInSequence, "Next in seqence\nNext Attractor in seqence"},
      {kCmdPreviousInSequence, "Previous in seqence\nPrevious Attractor in seqence"},
      {kCmdIncrementPosition, "Increment position of active document\nIncrement position of active Attractor"},
      {kCmdDecrementPosition, "Decrement position of active document\nDecrement position of active Attractor"},
      {kCmdAddToSaved, "Add to Saved\nAdd to Saved Attractors"},
      {kCmdAddToFavorites, "Add to Favorites\nAdd to Favorites Attractors"},
      {kCmdClearSaved, "Clear Saved\nClear Saved Attractors"},
      {kCmdClearFavorites, "Clear Favorites\nClear Favorites Attractors"},
      {kCmdClearHistory, "Clear History\nClear History of Attractors"},
      {kCmdSettings, "Settings\nThe settings of Velmundo"},
      {kCmdViewBox, "Show or hide the Bounding Box\nToggle Bounding Box"},
      {kCmdViewCross, "Show or hide the Cross\nToggle Cross"},
      {kCmdBlackWhite, "Black and White\nBlack and White view"},
      {kCmdDefaultColors, "Set the default colors\nSet the default colors"},
      {kCmdAdaptive, "Adaptive Degradation\nUse an Adaptive Degradation"},
      {kCmdPoints10k, "Change count of points\nChange the count of points"},
      {kCmdPoints100k, "Change count of points\nChange the count of points"},
      {kCmdPoints1M, "Change count of points\nChange the count of points"},
      {kCmdAddPoints, "Add points\nAdd points to attractor"},
      {kCmdRemovePoints, "Remove points\nRemove points to attractor"},
      {kCmdReset, "Reset attractor\nReset attractor"},
      {kCmdJoin, "Join two documents\nJoin"},
      {kCmdSavePicture, "Save the picture as a PNG file\nSave Picture"},
      {kCmdAntialias, "Use the Antialiasing\nUse the Antialiasing"},
      {kCmdPanelAttractors, "Show or hide the Attractors panel\nAttractors"},
      {kCmdPanelSaved, "Show or hide the Saved panel\nSaved"},
      {kCmdPanelFavorites, "Show or hide the Favorites panel\nFavorites"},
      {kCmdPanelHistory, "Show or hide the History panel\nHistory"},
      {kCmdToggleConfiguration, "Show or hide the configuration bar\nConfiguration"},
      {kCmdGo, "Show the attractor of the code in the box\nGo"},
      {kCmdPanelClose, "Close the panel\nClose"},
      {kCmdRemoveFavorite, "Remove the selected attractor\nRemove"},
      {kCmdRemoveSaved, "Remove the selected attractor\nRemove"},
      {kCmdPanelFileOpen, "Open an existing document\nOpen"},
      {129, "Defaults 2D"},
      {130, "Defaults 3D"},
      {131, "Defaults 4D"},
      {kCmdFileNew, "Create a new document\nNew"},
      {kCmdFileOpen, "Open an existing document\nOpen"},
      {kCmdFileSave, "Save the active document\nSave"},
      {kCmdFileSaveAs, "Save the active document with a new name\nSave As"},
      {kCmdPrint, "Print the active document\nPrint"},
      {kCmdPrintPreview, "Display full pages\nPrint Preview"},
      {kCmdPrintSetup, "Change the printer and printing options\nPrint Setup"},
      {kCmdAppExit, "Quit the application; prompts to save documents\nExit"},
      {kCmdAppAbout, "Display program information, version number and copyright\nAbout"},
      {kCmdEditUndo, "Undo the last action\nUndo"},
      {kCmdEditCut, "Cut the selection and put it on the Clipboard\nCut"},
      {kCmdEditCopy, "Copy the selection and put it on the Clipboard\nCopy"},
      {kCmdEditPaste, "Insert Clipboard contents\nPaste"},
      {kCmdViewStatusBar, "Show or hide the status bar\nToggle StatusBar"},
  });
  return table;
}

// ---------------------------------------------------------------- toolbars

namespace {
// push and check differ only in button style. gap marks a separator with the kSeparator id and
// Push style.
ToolbarButton push(int id) { return {id, ButtonStyle::Push}; }
ToolbarButton check(int id) { return {id, ButtonStyle::Check}; }
ToolbarButton gap() { return {kSeparator, ButtonStyle::Push}; }
}  // namespace

// The four panel buttons are check buttons so they can show whether their panel is open. The rest
// are push buttons.
const std::vector<ToolbarButton>& toolbarMain() {
  static const std::vector<ToolbarButton> b = {push(kCmdPrevious),
                                               push(kCmdNext),
                                               gap(),
                                               check(kCmdPanelAttractors),
                                               check(kCmdPanelSaved),
                                               check(kCmdPanelFavorites),
                                               check(kCmdPanelHistory),
                                               gap(),
                                               push(kCmdViewCross),
                                               push(kCmdViewBox),
                                               push(kCmdAntialias),
                                               gap(),
                                               push(kCmdDefaultColors),
                                               push(kCmdBlackWhite),
                                               gap(),
                                               push(kCmdSettings)};
  return b;
}

const std::vector<ToolbarButton>& toolbarSequence() {
  static const std::vector<ToolbarButton> b = {push(kCmdDecrementPosition),
                                               push(kCmdIncrementPosition),
                                               push(kCmdPreviousInSequence),
                                               push(kCmdNextInSequence),
                                               gap(),
                                               push(kCmdGo)};
  return b;
}

const std::vector<ToolbarButton>& buttonsSelect() {
  static const std::vector<ToolbarButton> b = {push(kCmdPrevious), push(kCmdNext)};
  return b;
}
const std::vector<ToolbarButton>& buttonsSaved() {
  static const std::vector<ToolbarButton> b = {push(kCmdClearSaved),        push(kCmdPanelFileOpen),
                                               push(docview::kCmdFileSave), gap(),
                                               push(kCmdAddToSaved),        push(kCmdRemoveSaved)};
  return b;
}
const std::vector<ToolbarButton>& buttonsFavorites() {
  static const std::vector<ToolbarButton> b = {push(kCmdClearFavorites), gap(), push(kCmdAddToFavorites),
                                               push(kCmdRemoveFavorite)};
  return b;
}
const std::vector<ToolbarButton>& buttonsHistory() {
  static const std::vector<ToolbarButton> b = {push(kCmdClearHistory), gap(), push(kCmdPrevious), push(kCmdNext)};
  return b;
}

// Commands without a case here return an empty string, which means the button shows its image
// alone.
wxString mainButtonText(int command) {
  switch (command) {
    case kCmdPrevious: return "Prev";
    case kCmdNext: return "Next";
    case kCmdPanelAttractors: return "Attractors";
    case kCmdPanelSaved: return "Saved";
    case kCmdPanelFavorites: return "Favorites";
    case kCmdPanelHistory: return "History";
    case kCmdGo: return "Go";
    default: return {};
  }
}

// The text depends only on the command, so Saved and Favorites panels share "Add" and "Remove"
// labels.
wxString panelButtonText(int panel, int command) {
  switch (command) {
    case kCmdPrevious: return "Prev";
    case kCmdNext: return "Next";
    case kCmdAddToSaved:
    case kCmdAddToFavorites: return "Add";
    case kCmdRemoveSaved:
    case kCmdRemoveFavorite: return "Remove";
    case kCmdClearFavorites:
    case kCmdClearHistory: return "Clear";
    default: return {};
  }
}

// ---------------------------------------------------------------- dialogs

namespace {

// Lays out the display controls shared by both settings pages, starting at vertical offset top.
// Fields are kind, id, text, x, y, width, height, with -1 as the id of static labels.
std::vector<Control> displayControls(int top) {
  std::vector<Control> c;
  const char* names[] = {"x0", "y0", "z0", "w0"};
  const int ids[] = {kIdX0, kIdY0, kIdZ0, kIdW0};
  for (int i = 0; i < 4; ++i) {
    // Each label sits 3 units below its 14-high edit so its 8-high text is vertically centred,
    // since (14 - 8) / 2 = 3. With a 52-unit step, the fourth edit spans 182..218.
    c.push_back({ControlKind::Static, -1, names[i], 14 + 52 * i, top + 3, 11, 8});
    c.push_back({ControlKind::Edit, ids[i], "", 26 + 52 * i, top, 36, 14});
  }
  // the screen axes in the left column, the colour channels in the right one
  const char* coordNames[] = {"Coord x", "Coord y", "Coord z"};
  const int coordIds[] = {kIdCoordX, kIdCoordY, kIdCoordZ};
  const char* colorNames[] = {"Color red", "Color green", "Color blue"};
  const int colorIds[] = {kIdColorR, kIdColorG, kIdColorB};
  for (int i = 0; i < 3; ++i) {
    // Rows 18 apart under the x0..w0 line. With top = 18 they sit at 38, 56 and 74.
    const int y = top + 20 + 18 * i;
    c.push_back({ControlKind::Static, -1, coordNames[i], 14, y + 3, 34, 8});
    // Drop-list choices are newline-separated. Axis lists end with "zero" and colour lists with
    // "one" as their extra option.
    c.push_back({ControlKind::DropList, coordIds[i], "x\ny\nz\nw\nzero", 50, y, 44, 14});
    c.push_back({ControlKind::Static, -1, colorNames[i], 112, y + 3, 46, 8});
    c.push_back({ControlKind::DropList, colorIds[i], "x\ny\nz\nw\none", 160, y, 44, 14});
  }
  // The colour row follows the three axis rows. With top = 18 it sits at 94, and its 14-high
  // controls end at 108.
  const int y = top + 76;
  c.push_back({ControlKind::Static, -1, "Color", 14, y + 3, 34, 8});
  c.push_back({ControlKind::OwnerDraw, kIdFgSwatch, "", 50, y, 24, 14});
  c.push_back({ControlKind::Button, kIdFgPick, "Pick", 76, y, 30, 14});
  c.push_back({ControlKind::Static, -1, "Background", 112, y + 3, 46, 8});
  c.push_back({ControlKind::OwnerDraw, kIdBgSwatch, "", 160, y, 24, 14});
  c.push_back({ControlKind::Button, kIdBgPick, "Pick", 186, y, 30, 14});
  return c;
}

}  // namespace

// The OK button uses wxID_OK and the DefaultButton kind, so it is the dialog's default button.
const DialogTemplate& aboutDialog() {
  static const DialogTemplate t = {
      "About Velmundo",
      235,
      170,
      {{ControlKind::Static, -1, "Velmundo Version 1.1", 50, 14, 170, 10},
       {ControlKind::Static, -1, "Finds strange attractors of polynomial maps,", 50, 34, 180, 10},
       {ControlKind::Static, -1, "differential equations and special maps.", 50, 46, 180, 10},
       {ControlKind::Static, -1, "Each attractor is named by its letter code.", 50, 66, 180, 10},
       {ControlKind::Static, -1, "Drag the picture to turn it; Ctrl-drag and the", 50, 86, 180, 10},
       {ControlKind::Static, -1, "wheel zoom, Shift-drag moves it.", 50, 98, 180, 10},
       {ControlKind::DefaultButton, wxID_OK, "OK", 178, 146, 50, 16}}};
  return t;
}

const DialogTemplate& attractorPage() {
  static const DialogTemplate t = [] {
    // Page 232 wide and 262 high. The Attractor group spans 4..154, leaving room for the display
    // controls (to 108) and the Points/Fov row at 116.
    DialogTemplate d{"Attractor && General", 232, 262, {}};
    d.controls.push_back({ControlKind::GroupBox, -1, "Attractor", 7, 4, 218, 150});
    // Controls are copied in order after the group box. Their order is the order the template
    // lists them.
    for (const Control& c : displayControls(18)) d.controls.push_back(c);
    d.controls.push_back({ControlKind::Static, -1, "Points", 14, 119, 26, 8});
    d.controls.push_back({ControlKind::Edit, kIdPoints, "", 42, 116, 60, 14});
    d.controls.push_back({ControlKind::Static, -1, "Fov", 120, 119, 16, 8});
    d.controls.push_back({ControlKind::Edit, kIdFov, "", 138, 116, 40, 14});
    d.controls.push_back({ControlKind::GroupBox, -1, "General", 7, 158, 218, 80});
    d.controls.push_back({ControlKind::Static, -1, "Points", 14, 175, 26, 8});
    d.controls.push_back({ControlKind::Edit, kIdDefaultPoints, "", 42, 172, 60, 14});
    d.controls.push_back({ControlKind::Static, -1, "Antialiasing", 112, 175, 44, 8});
    d.controls.push_back({ControlKind::DropList, kIdAntialias, "2x2\n4x4", 158, 172, 40, 14});
    // The history-limit label is split over two static lines, at 194 and 216, with its edit
    // aligned to the second line.
    d.controls.push_back(
        {ControlKind::Static, -1, "Number of attractors to keep in history after quit", 14, 194, 204, 8});
    d.controls.push_back({ControlKind::Static, -1, "(-1 to save them all)", 14, 216, 90, 8});
    d.controls.push_back({ControlKind::Edit, kIdHistoryLimit, "", 112, 213, 40, 14});
    // Sits at 244 below the General group, which ends at 238, within the 262-high page.
    d.controls.push_back({ControlKind::Button, kIdPageDefaults, "Defaults", 7, 244, 50, 14});
    return d;
  }();
  return t;
}

const DialogTemplate& defaultsPage() {
  static const DialogTemplate t = [] {
    // Untitled page whose 114-high group ends at 118, just below the display controls' last row
    // (ending at 108). The reset button follows at 126.
    DialogTemplate d{"", 232, 183, {}};
    d.controls.push_back({ControlKind::GroupBox, -1, "Attractor", 7, 4, 218, 114});
    for (const Control& c : displayControls(18)) d.controls.push_back(c);
    d.controls.push_back({ControlKind::Button, kIdResetDefaults, "Reset to defaults", 7, 126, 80, 14});
    return d;
  }();
  return t;
}

}  // namespace attract::res

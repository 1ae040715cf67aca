// XML of attractors, display records and lists, the ".atr" document and the configuration file.
// Every XML failure throws figures::xml::Error; each file operation catches it in one place.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "archive/atomic_save.h"
#include "attract/attract_doc.h"
#include "attract/read_notes.h"
#include "errors/error.h"
#include "xml/document.h"
#include "xml/text.h"

namespace attract {

namespace xml = figures::xml;

namespace {

constexpr const char* kErrorTitle = "Error";
constexpr const char* kReadCfgMessage =
    "Exception occurred in ReadCfg. It's probably because of incorrect version \t\t\tof MSXML library. "
    "Program will continue but you'll no be able to load or save any data.";

// A value that is not a number, not finite or outside its range is taken for absent: the field
// keeps its default rather than becoming 0, infinity or a loss; `notes` hears of it.
constexpr double kAny = std::numeric_limits<double>::infinity();

void ReadFloat(const xml::Element& e, const char* name, float& field, double lo = -kAny, double hi = kAny,
               ReadNotes* notes = nullptr) {
  const auto v = e.NonEmptyAttribute(name);
  if (!v) return;
  if (auto f = xml::ParseFloatExact(*v, lo, hi)) {
    field = *f;
  } else if (notes) {
    const std::string what = lo == -kAny && hi == kAny ? std::string("a finite number")
                                                       : "a number from " + xml::FormatFloat(float(lo)) + " to " +
                                                             xml::FormatFloat(float(hi));
    notes->BadValue(name, *v, what, xml::FormatFloat(field));
  }
}

void ReadInt(const xml::Element& e, const char* name, int& field, std::int64_t lo = INT32_MIN,
             std::int64_t hi = INT32_MAX, ReadNotes* notes = nullptr) {
  const auto v = e.NonEmptyAttribute(name);
  if (!v) return;
  if (auto i = xml::ParseIntExact(*v, lo, hi)) {
    field = *i;
  } else if (notes) {
    const std::string what = lo == INT32_MIN && hi == INT32_MAX
                                 ? std::string("a whole number")
                                 : "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    notes->BadValue(name, *v, what, std::to_string(field));
  }
}

// Nothing that is not finite is written: such a value (which no reader would take) is written as
// the field's default.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

std::string ColorText(const std::array<float, 3>& c) {
  return xml::FormatC("%f %f %f", static_cast<double>(Finite(c[0], 1.0f)), static_cast<double>(Finite(c[1], 1.0f)),
                      static_cast<double>(Finite(c[2], 1.0f)));
}

void ReadColor(const xml::Element& e, const char* name, std::array<float, 3>& field, ReadNotes* notes) {
  const auto v = e.NonEmptyAttribute(name);
  if (v && !xml::ParseFloatsExact(*v, field.data(), 3, 0.0, 1.0) && notes)
    notes->BadValue(name, *v, "three numbers from 0 to 1", ColorText(field));
}

constexpr int kSelectorNone = 4;                    // coordinate and colour sources run 0..4
constexpr double kMinZoom = 0.25, kMaxZoom = 10.0;  // the camera distance's range in the view

void AppendProlog(xml::Document& doc) { doc.AppendProcessingInstruction("xml", "version='1.0'"); }

// The operation's own words, then the file and why it could not be written on a line of their own.
std::string WriteFailure(const char* text, const std::filesystem::path& path, const std::exception& e) {
  std::string reason = e.what();
  if (const auto* io = dynamic_cast<const archive::Error*>(&e); io && io->code() != 0)
    reason = std::strerror(io->code());
  return std::string(text) + "\n" + path.string() + ": " + reason;
}

// Writes through archive directly, not xml::Document::Save, to keep the system's reason for a failure.
void SaveFile(const xml::Document& doc, const std::filesystem::path& path) {
  archive::atomicSave(path, doc.ToString());
}

// An attractor as the configuration file holds it: what tells one entry from another there.
std::string EntryText(const CAttractor& a) {
  xml::Document d;
  xml::Element root = d.CreateRoot("list");
  a.WriteXml(root);
  return d.ToString();
}

// Held while the configuration is read back, merged and written: two instances that end at once
// take turns. The folder is locked, not the file, which each write replaces.
class ConfigLock {
 public:
  explicit ConfigLock(const std::filesystem::path& file) {
    const std::filesystem::path dir = file.parent_path();
    fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~ConfigLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  ConfigLock(const ConfigLock&) = delete;
  ConfigLock& operator=(const ConfigLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

// ---- display record and attractor ----

void CDisplaySettings::ReadXml(const xml::Element& e, ReadNotes* notes) {
  ReadFloat(e, "x0", x0, -kAny, kAny, notes);
  ReadFloat(e, "y0", y0, -kAny, kAny, notes);
  ReadFloat(e, "z0", z0, -kAny, kAny, notes);
  ReadFloat(e, "w0", w0, -kAny, kAny, notes);
  ReadInt(e, "coordX", coordX, 0, kSelectorNone, notes);
  ReadInt(e, "coordY", coordY, 0, kSelectorNone, notes);
  ReadInt(e, "coordZ", coordZ, 0, kSelectorNone, notes);
  ReadInt(e, "colorR", colorR, 0, kSelectorNone, notes);
  ReadInt(e, "colorG", colorG, 0, kSelectorNone, notes);
  ReadInt(e, "colorB", colorB, 0, kSelectorNone, notes);
  ReadColor(e, "fgColor", fgColor, notes);
  ReadColor(e, "bgColor", bgColor, notes);
}

void CDisplaySettings::WriteXml(xml::Element& e) const {
  const CDisplaySettings defaults;
  e.SetAttribute("x0", Finite(x0, defaults.x0));
  e.SetAttribute("y0", Finite(y0, defaults.y0));
  e.SetAttribute("z0", Finite(z0, defaults.z0));
  e.SetAttribute("w0", Finite(w0, defaults.w0));
  e.SetAttribute("coordX", coordX);
  e.SetAttribute("coordY", coordY);
  e.SetAttribute("coordZ", coordZ);
  e.SetAttribute("colorR", colorR);
  e.SetAttribute("colorG", colorG);
  e.SetAttribute("colorB", colorB);
  e.SetAttribute("fgColor", ColorText(fgColor));
  e.SetAttribute("bgColor", ColorText(bgColor));
}

CAttractorRef CAttractor::FromXml(const xml::Node& node, ReadNotes* notes) {
  const xml::Element e = node.AsElement();  // a comment or text in a list ends the operation
  CAttractorRef ref(new CAttractor());
  CAttractor& a = *ref;
  ReadInt(e, "pointsCount", a.m_nPoints, 0, INT32_MAX, notes);
  ReadFloat(e, "fov", a.m_fov, 0, 180, notes);
  ReadFloat(e, "zoom", a.m_zoom, kMinZoom, kMaxZoom, notes);
  ReadFloat(e, "yaw", a.m_yaw, -kAny, kAny, notes);
  ReadFloat(e, "pitch", a.m_pitch, -kAny, kAny, notes);
  if (auto code = e.NonEmptyAttribute("config")) {
    a.m_bValid = a.SetCode(*code);
    if (!a.m_bValid) {
      a.m_unusableCode = *code;  // written back as it was, not lost
      if (notes) notes->UnusableEntry("the code " + QuotedValue(*code) + " is not an attractor code");
    }
  } else if (notes) {
    notes->UnusableEntry("it has no code");
  }
  ReadFloat(e, "tx", a.m_tx, -kAny, kAny, notes);
  ReadFloat(e, "ty", a.m_ty, -kAny, kAny, notes);
  a.m_display.ReadXml(e, notes);
  a.MakeThumbnail();
  return ref;
}

void CAttractor::WriteXml(xml::Element& parent) const {
  xml::Element e = parent.AppendElement("attractor");
  e.SetAttribute("config", m_code.empty() ? m_unusableCode : m_code);
  e.SetAttribute("pointsCount", m_nPoints);
  e.SetAttribute("fov", Finite(m_fov, 60.0f));
  e.SetAttribute("zoom", Finite(m_zoom, 2.5f));
  e.SetAttribute("yaw", Finite(m_yaw, 0.0f));
  e.SetAttribute("pitch", Finite(m_pitch, 0.0f));
  e.SetAttribute("tx", Finite(m_tx, 0.0f));
  e.SetAttribute("ty", Finite(m_ty, 0.0f));
  m_display.WriteXml(e);
}

// ---- the ".atr" document ----

// ---- the ".atr" document ----

namespace {

// Why a file cannot be read at all, in the system's words; nothing when it can.
std::optional<std::string> UnreadableReason(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::string(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return std::string(std::strerror(EISDIR));
  if (::access(path.c_str(), R_OK) != 0) return std::string(std::strerror(errno));
  return std::nullopt;
}

std::string AbsoluteText(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(path, ec);
  return (ec ? path : abs).string();
}

}  // namespace

// A file that is not there (or cannot be read) is "not found", with the system's reason; one that
// is there but is not a list of attractors it can use is damaged, with what is wrong in it.
std::optional<CAttractDoc::Refusal> CAttractDoc::ReadDocumentFile(const std::filesystem::path& path,
                                                                  CAttractorList& into) {
  if (auto why = UnreadableReason(path)) return Refusal{"File not found.", AbsoluteText(path) + ": " + *why};
  const std::string damaged = "The file \"" + path.filename().string() + "\" is damaged or is not an attractor file.";
  ReadNotes notes(false);
  try {
    xml::Document doc;
    if (!doc.Load(path)) return Refusal{damaged, doc.LoadError()};
    into.LoadXml(doc.DocumentElement(), &notes, "attractor");  // the root's name is not checked
  } catch (const std::exception& e) {
    return Refusal{damaged, e.what()};
  }
  if (!notes.Empty()) return Refusal{damaged, notes.Text()};
  return std::nullopt;
}

bool CAttractDoc::OnOpenDocument(const std::filesystem::path& path) {
  // Read into a list of its own: a file that fails half way leaves Saved as it was.
  CAttractorList loaded;
  if (auto refused = ReadDocumentFile(path, loaded)) {
    Message(refused->head + "\n" + refused->reason, kErrorTitle, MessageIcon::Error, false);
    return false;
  }
  m_saved.Swap(loaded);
  SetModifiedFlag(false);
  Hint(kHintSavedReloaded);
  m_host->ShowSavedPanel();
  return true;
}

bool CAttractDoc::OnSaveDocument(const std::filesystem::path& path) {
  try {
    xml::Document doc;
    AppendProlog(doc);
    xml::Element root = doc.CreateRoot("attractSaved");
    m_saved.SaveXml(root, -1);
    SaveFile(doc, path);
  } catch (const std::exception& e) {
    Message(WriteFailure("Exception occurred in OnSaveDocument", path, e), kErrorTitle, MessageIcon::Error, false);
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

void CAttractDoc::OnSavedJoin(const std::filesystem::path& path) {
  CAttractorList loaded;
  if (auto refused = ReadDocumentFile(path, loaded)) {
    Message(refused->head + " Nothing was joined.\n" + refused->reason, kErrorTitle, MessageIcon::Error, false);
    return;
  }
  m_saved.Append(loaded);
  SetModifiedFlag(true);
  Hint(kHintSavedReloaded);
  m_host->ShowSavedPanel();
}

// ---- the configuration file ----

void CAttractDoc::ReadCfg(const std::filesystem::path& path) {
  ReadNotes notes(true);  // said once: the file is written back at exit with the defaults used
  try {
    xml::Document doc;
    if (!doc.Load(path)) {
      std::error_code ec;
      if (std::filesystem::exists(path, ec)) KeepUnreadableConfig(path, doc.LoadError());  // else first start
      return;
    }
    // Another program's file: not read, and kept from being overwritten at exit.
    if (const std::string root = doc.DocumentElement().Name(); root != "attract") {
      KeepUnreadableConfig(path, "its root element is \"" + root + "\", not \"attract\"");
      return;
    }
    for (const xml::Element& s : doc.ElementsByTagName("settings")) ReadSettings(s, notes);
    // A count that would take much of the machine is not computed at every start.
    if (IsLargePointCount(g_pointsCount)) {
      notes.SetPlace("settings");
      notes.BadValue(
          "pointsCount", std::to_string(g_pointsCount),
          "a count that fits in a quarter of the memory (it needs " + SizeText(PointMemoryBytes(g_pointsCount)) + ")",
          std::to_string(kDefaultPointsCount));
      g_pointsCount = kDefaultPointsCount;
    }
    for (const xml::Element& f : doc.ElementsByTagName("favorites")) m_favorites.LoadXml(f, &notes, "Favorites entry");
    for (const xml::Element& h : doc.ElementsByTagName("history")) m_history.LoadXml(h, &notes, "History entry");
    if (!notes.Empty())
      Message("The configuration file \"" + path.string() + "\" holds values that cannot be used:\n" + notes.Text(),
              kErrorTitle, MessageIcon::Exclamation, false);
  } catch (const std::exception& e) {
    // What was read before the failure stays; the file itself is kept for the user.
    Message(kReadCfgMessage, kErrorTitle, MessageIcon::Error, false);
    KeepUnreadableConfig(path, e.what());
  }
  m_loadedFavorites = Snapshot(m_favorites);
  m_loadedHistory = Snapshot(m_history);
}

void CAttractDoc::ReadSettings(const xml::Element& s, ReadNotes& notes) {
  notes.SetPlace("settings");
  if (auto v = s.NonEmptyAttribute("prefix")) {
    if (IsCaseLetter((*v)[0])) m_cPrefix = (*v)[0];
    else notes.BadValue("prefix", *v, "a case letter from E to ^", std::string(1, m_cPrefix));
  }
  ReadInt(s, "pointsCount", g_pointsCount, 0, INT32_MAX, &notes);
  ReadInt(s, "antialias", m_nAntialias, 0, 1, &notes);  // "2x2" or "4x4"
  auto flag = [&](const char* name, bool& field) {
    int value = field;
    ReadInt(s, name, value, INT32_MIN, INT32_MAX, &notes);
    field = value == 1;
  };
  flag("viewCross", m_bViewCross);
  flag("viewBox", m_bViewBox);
  flag("viewBlackWhite", m_bViewBlackWhite);
  flag("viewDefaultColors", m_bViewDefaultColors);
  flag("viewAdaptive", m_bViewAdaptive);
  ReadInt(s, "historyLimit", m_nHistoryLimit, INT32_MIN, INT32_MAX, &notes);
  const std::pair<const char*, CDisplaySettings*> defaults[] = {
      {"defaults2D", &g_defaults2D}, {"defaults3D", &g_defaults3D}, {"defaults4D", &g_defaults4D}};
  for (const auto& [name, record] : defaults) {
    notes.SetPlace(name);
    for (const xml::Element& d : s.ElementsByTagName(name)) record->ReadXml(d, &notes);
  }
}

CAttractDoc::LoadedList CAttractDoc::Snapshot(const CAttractorList& list, int limit) {
  LoadedList out;
  for (const CAttractorRef& a : list) {
    if (limit >= 0 && out.size() >= static_cast<std::size_t>(limit)) break;
    out.push_back({a, EntryText(*a)});
  }
  return out;
}

// The list another instance left on disk, less the entries this one read and removed since, with the
// entries this one read in its own state (a camera turned) and its additions at the head or the tail.
CAttractorList CAttractDoc::Merge(const CAttractorList& ours, const LoadedList& loaded, const CAttractorList& onDisk,
                                  bool addedAtHead) {
  // Which of our entries were read and which were added: an entry read once and shown again from
  // History is there twice, and its newer place is the addition.
  std::vector<const CAttractor*> unclaimed;
  for (const LoadedEntry& e : loaded) unclaimed.push_back(e.attractor.get());
  std::vector<CAttractorRef> entries(ours.begin(), ours.end());
  if (addedAtHead) std::reverse(entries.begin(), entries.end());  // oldest first
  std::vector<CAttractorRef> added;
  std::vector<bool> kept(loaded.size(), false);
  for (const CAttractorRef& a : entries) {
    auto it = std::find(unclaimed.begin(), unclaimed.end(), a.get());
    if (it == unclaimed.end()) {
      added.push_back(a);
      continue;
    }
    kept[static_cast<std::size_t>(it - unclaimed.begin())] = true;
    *it = nullptr;
  }
  if (addedAtHead) std::reverse(added.begin(), added.end());

  CAttractorList merged;
  std::vector<bool> matched(loaded.size(), false);
  for (const CAttractorRef& d : onDisk) {
    const std::string text = EntryText(*d);
    std::size_t i = 0;
    while (i < loaded.size() && (matched[i] || loaded[i].text != text)) ++i;
    if (i == loaded.size()) {
      merged.AddTail(d);  // another instance's
    } else {
      matched[i] = true;
      if (kept[i]) merged.AddTail(loaded[i].attractor);
    }
  }
  if (addedAtHead)
    for (auto it = added.rbegin(); it != added.rend(); ++it) merged.AddHead(*it);
  else
    for (const CAttractorRef& a : added) merged.AddTail(a);
  return merged;
}

// Another instance may have written the file since this one read it: what it added there is kept.
void CAttractDoc::MergeWrittenMeanwhile(const std::filesystem::path& path) {
  xml::Document doc;
  if (!doc.Load(path) || doc.DocumentElement().Name() != "attract") return;  // nothing to keep
  CAttractorList favorites, history;
  for (const xml::Element& f : doc.ElementsByTagName("favorites")) favorites.LoadXml(f);
  for (const xml::Element& h : doc.ElementsByTagName("history")) history.LoadXml(h);
  auto same = [](const LoadedList& a, const LoadedList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const LoadedEntry& x, const LoadedEntry& y) { return x.text == y.text; });
  };
  const LoadedList diskFavorites = Snapshot(favorites), diskHistory = Snapshot(history);
  if (!same(diskFavorites, m_loadedFavorites)) {
    CAttractorList merged = Merge(m_favorites, m_loadedFavorites, favorites, false);
    m_favorites.Swap(merged);
  }
  if (!same(diskHistory, m_loadedHistory)) {
    CAttractorList merged = Merge(m_history, m_loadedHistory, history, true);
    m_history.Swap(merged);
  }
}

// The configuration is written at exit: a file that could not be read would be replaced and its
// Favorites and History lost, so it is renamed aside first.
void CAttractDoc::KeepUnreadableConfig(const std::filesystem::path& path, const std::string& reason) {
  std::error_code ec;
  std::filesystem::path aside;
  for (int n = 1; n < 1000; ++n) {
    aside = path;
    aside += n == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(n);
    if (!std::filesystem::exists(aside, ec)) break;
  }
  std::filesystem::rename(path, aside, ec);
  if (ec) {
    m_bConfigWriteBlocked = true;
    Message("The configuration file \"" + path.string() + "\" could not be read (" + reason +
                ") and could not be renamed; it will not be overwritten.",
            kErrorTitle, MessageIcon::Error, false);
    return;
  }
  Message("The configuration file \"" + path.string() + "\" could not be read (" + reason +
              "). It has been kept as \"" + aside.string() + "\" and a new one will be written at exit.",
          kErrorTitle, MessageIcon::Information, false);
}

void CAttractDoc::WriteCfg(const std::filesystem::path& path) {
  if (m_bConfigWriteBlocked) return;
  const ConfigLock lock(path);
  try {
    try {
      MergeWrittenMeanwhile(path);
    } catch (const std::exception&) {
      // a file that cannot be read back is replaced by this instance's lists, as before
    }
    xml::Document doc;
    AppendProlog(doc);
    xml::Element root = doc.CreateRoot("attract");
    xml::Element settings = root.AppendElement("settings");
    xml::Element d2 = settings.AppendElement("defaults2D");
    xml::Element d3 = settings.AppendElement("defaults3D");
    xml::Element d4 = settings.AppendElement("defaults4D");
    xml::Element favorites = root.AppendElement("favorites");
    xml::Element history = root.AppendElement("history");
    m_favorites.SaveXml(favorites, -1);
    m_history.SaveXml(history, m_nHistoryLimit);
    settings.SetAttribute("prefix", std::string(1, m_cPrefix));
    settings.SetAttribute("pointsCount", g_pointsCount);
    settings.SetAttribute("antialias", m_nAntialias);
    settings.SetAttribute("viewCross", static_cast<int>(m_bViewCross));
    settings.SetAttribute("viewBox", static_cast<int>(m_bViewBox));
    settings.SetAttribute("viewBlackWhite", static_cast<int>(m_bViewBlackWhite));
    settings.SetAttribute("viewDefaultColors", static_cast<int>(m_bViewDefaultColors));
    settings.SetAttribute("viewAdaptive", static_cast<int>(m_bViewAdaptive));
    settings.SetAttribute("historyLimit", m_nHistoryLimit);
    g_defaults2D.WriteXml(d2);
    g_defaults3D.WriteXml(d3);
    g_defaults4D.WriteXml(d4);
    SaveFile(doc, path);
    m_loadedFavorites = Snapshot(m_favorites);
    m_loadedHistory = Snapshot(m_history, m_nHistoryLimit);
  } catch (const std::exception& e) {
    Message(WriteFailure("Exception occurred in WriteCfg", path, e), kErrorTitle, MessageIcon::Error, false);
  }
}

std::filesystem::path DefaultConfigPath(const std::filesystem::path& programFile) {
  namespace fs = std::filesystem;
  const std::string stem = programFile.stem().string(), name = stem + ".xml";
  fs::path base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".config";
  else base = fs::temp_directory_path();
  const fs::path path = base / stem / name;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (fs::exists(path, ec)) return path;
  // Earlier versions kept the file beside the program, or directly in the configuration folder
  // when the program's folder was not writable: the first start takes it over from there.
  fs::path dir = programFile.parent_path();
  if (dir.empty()) dir = ".";
  for (const fs::path& old : {dir / name, base / name})
    if (fs::is_regular_file(old, ec)) {
      fs::copy_file(old, path, ec);
      break;
    }
  return path;
}

}  // namespace attract

/*
 * Holds the four savable picture formats in one constant table, each row giving a format, a
 * display name, lower-case extensions, and lambdas that encode or write a bitmap with the options
 * it uses. Lookups go by format, or by an extension among the formats offered. The other functions
 * build file-dialog filter strings, pick a save target from a typed name, and list extensions for
 * messages.
 */
#include "imageio/formats.h"

#include <algorithm>
#include <array>

#include "imageio/bmp.h"
#include "imageio/jpeg.h"
#include "imageio/png.h"
#include "imageio/tiff.h"

namespace imageio {
namespace {

constexpr std::string_view kBmp[] = {".bmp"};
constexpr std::string_view kPng[] = {".png"};
constexpr std::string_view kJpeg[] = {".jpg", ".jpeg"};
constexpr std::string_view kTiff[] = {".tif", ".tiff"};

// One row per format. Each row's writer is its format's own, whose messages name the file. Constant
// data, so that the programs may build their filters from it while they are statically initialised.
constexpr std::array<PictureType, 4> kTypes = {{
    {PictureFormat::Bmp, "BMP", kBmp,
     [](const paint::Bitmap& b, const EncodeOptions& o) { return encodeBmp(b, o.bmpBitCount); },
     [](const std::filesystem::path& p, const paint::Bitmap& b, const EncodeOptions& o) {
       writeBmp(p, b, o.bmpBitCount);
     }},
    {PictureFormat::Png, "PNG", kPng,
     [](const paint::Bitmap& b, const EncodeOptions& o) {
       return o.greyWhenGrey ? encodePngGreyOrRgb(b) : encodePng(b);
     },
     [](const std::filesystem::path& p, const paint::Bitmap& b, const EncodeOptions& o) {
       o.greyWhenGrey ? writePngGreyOrRgb(p, b) : writePng(p, b);
     }},
    {PictureFormat::Jpeg, "JPEG", kJpeg,
     [](const paint::Bitmap& b, const EncodeOptions& o) { return encodeJpeg(b, o.jpegQuality); },
     [](const std::filesystem::path& p, const paint::Bitmap& b, const EncodeOptions& o) {
       writeJpeg(p, b, o.jpegQuality);
     }},
    {PictureFormat::Tiff, "TIFF", kTiff, [](const paint::Bitmap& b, const EncodeOptions&) { return encodeTiff(b); },
     [](const std::filesystem::path& p, const paint::Bitmap& b, const EncodeOptions&) { writeTiff(p, b); }},
}};

std::string lower(std::string s) {  // the extensions are ASCII
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

}  // namespace

std::string PictureType::pattern() const {
  std::string out = "*";
  // The first extension only, such as "*.jpg".
  return out.append(extensions.front());
}

std::string PictureType::patterns() const {
  std::string out;
  // Every extension, joined by semicolons: "*.jpg;*.jpeg".
  for (std::string_view ext : extensions) out.append(out.empty() ? "*" : ";*").append(ext);
  return out;
}

const PictureType& pictureType(PictureFormat format) {
  // The match is dereferenced unchecked, so format must be one held in the table.
  return *std::find_if(kTypes.begin(), kTypes.end(), [&](const PictureType& t) { return t.format == format; });
}

const PictureType* pictureTypeOf(const std::filesystem::path& path, std::span<const PictureFormat> offered) {
  return pictureTypeFor(path.extension().string(), offered);
}

const PictureType* pictureTypeFor(std::string_view extension, std::span<const PictureFormat> offered) {
  // Case is folded so ".JPEG" matches ".jpeg". The offered formats are tried in order and the
  // first one listing the extension wins; the result is nullptr when none does.
  const std::string ext = lower(std::string(extension));
  for (PictureFormat f : offered) {
    const PictureType& type = pictureType(f);
    if (std::find(type.extensions.begin(), type.extensions.end(), ext) != type.extensions.end()) return &type;
  }
  return nullptr;
}

std::string pictureFilter(std::span<const PictureFormat> formats, std::string_view label, bool everyExtension) {
  std::string out;
  for (PictureFormat f : formats) {
    const PictureType& type = pictureType(f);
    std::string entry(label);
    // Every occurrence of each placeholder is replaced. With label "{name} ({pattern})", a JPEG
    // entry reads "JPEG (*.jpg)|*.jpg;*.jpeg" when everyExtension is set.
    for (const auto& [key, value] :
         {std::pair<std::string_view, std::string>{"{name}", std::string(type.name)}, {"{pattern}", type.pattern()}})
      for (std::size_t at; (at = entry.find(key)) != std::string::npos;) entry.replace(at, key.size(), value);
    if (!out.empty()) out += '|';
    out += entry + '|' + (everyExtension ? type.patterns() : type.pattern());
  }
  return out;
}

std::optional<SaveTarget> saveTarget(const std::filesystem::path& name, std::span<const Extensions> offers,
                                     std::optional<std::size_t> chosen) {
  const std::string ext = lower(name.extension().string());
  // With no extension, the chosen offer supplies its first one, so "scan" with {".jpg", ".jpeg"}
  // becomes "scan.jpg". A missing, out-of-range or empty choice gives no target.
  if (ext.empty()) {
    if (!chosen || *chosen >= offers.size() || offers[*chosen].empty()) return std::nullopt;
    std::filesystem::path path = name;
    return SaveTarget{*chosen, path += std::string(offers[*chosen].front())};
  }
  // An extension picks the first offer listing it and keeps the name as typed. Matching uses the
  // lower-cased extension, so only lower-case offers can match, and an unknown extension gives no
  // target.
  for (std::size_t i = 0; i < offers.size(); ++i)
    if (std::find(offers[i].begin(), offers[i].end(), ext) != offers[i].end()) return SaveTarget{i, name};
  return std::nullopt;
}

std::string extensionList(std::span<const Extensions> offers, std::string_view lastJoin) {
  std::vector<std::string_view> all;
  for (Extensions e : offers)
    for (std::string_view x : e)
      if (std::find(all.begin(), all.end(), x) == all.end()) all.push_back(x);
  std::string out;
  for (std::size_t i = 0; i < all.size(); ++i)
    out.append(i == 0 ? "" : i + 1 == all.size() ? lastJoin : std::string_view(", ")).append(all[i]);
  return out;
}

void writePicture(const std::filesystem::path& path, const paint::Bitmap& picture, const PictureType& type,
                  const EncodeOptions& options) {
  type.write(path, picture, options);
}

}  // namespace imageio

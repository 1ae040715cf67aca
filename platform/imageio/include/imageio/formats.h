#pragma once
// The picture formats the programs save: one row each, with the extensions a name may end in, the
// words of the save dialogs' filters and the encoder. Every program's Save as Image takes its
// formats, their filters and their encoders from here.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imageio/error.h"
#include "imageio/jpeg.h"
#include "paint/bitmap.h"

namespace imageio {

enum class PictureFormat { Bmp, Png, Jpeg, Tiff };

// What a program may choose per save; each encoder reads the fields of its format.
struct EncodeOptions {
  int jpegQuality = kDefaultJpegQuality;
  bool greyWhenGrey = false;  // PNG: 8-bit grey when every pixel has equal red, green and blue
  int bmpBitCount = 0;        // BMP: as encodeDib takes it (0 keeps the bitmap's depth)
};

struct PictureType {
  PictureFormat format;
  std::string_view name;                         // "PNG", as the filters show it
  std::span<const std::string_view> extensions;  // lower case with the dot; the first is appended
  std::vector<std::uint8_t> (*encode)(const paint::Bitmap&, const EncodeOptions&);
  // encode's bytes through saveFile (file.h); its messages name the file.
  void (*write)(const std::filesystem::path&, const paint::Bitmap&, const EncodeOptions&);

  std::string pattern() const;   // the first extension as a filter pattern: "*.jpg"
  std::string patterns() const;  // all of them: "*.jpg;*.jpeg"
};

const PictureType& pictureType(PictureFormat format);

// The type among `offered` whose extensions hold extension (".tif", any case), or nullptr.
const PictureType* pictureTypeFor(std::string_view extension, std::span<const PictureFormat> offered);
// The same for the extension of path.
const PictureType* pictureTypeOf(const std::filesystem::path& path, std::span<const PictureFormat> offered);

// The save dialog's filter entries of `formats`, in order, each "LABEL|GLOB" joined by '|': in label,
// "{name}" stands for the type's name and "{pattern}" for its first pattern; the glob is that pattern,
// or every extension's when everyExtension. ("Picture ({name})" gives "Picture (PNG)|*.png".)
std::string pictureFilter(std::span<const PictureFormat> formats, std::string_view label, bool everyExtension);

// The extensions of one format a save offers (lower case, with the dot; the first is appended): a
// row's, or those of a format the program writes itself (SVG, a data file).
using Extensions = std::span<const std::string_view>;

// Where a save goes: the offer that writes it and the name of the file.
struct SaveTarget {
  std::size_t offer;
  std::filesystem::path path;
};
// The one rule of every save of a picture: a name whose extension (any case) is an offer's is that
// offer's, whichever was chosen; a name without an extension is the chosen offer's, with its first
// extension appended; any other extension, or no extension and no offer chosen, is refused (nullopt).
std::optional<SaveTarget> saveTarget(const std::filesystem::path& name, std::span<const Extensions> offers,
                                     std::optional<std::size_t> chosen);
// The extensions of the offers for a refusal's message: ".png, .jpg" and `lastJoin` before the last.
std::string extensionList(std::span<const Extensions> offers, std::string_view lastJoin);

// The picture encoded as `type` and written through saveFile. Throws Error naming the file.
void writePicture(const std::filesystem::path& path, const paint::Bitmap& picture, const PictureType& type,
                  const EncodeOptions& options = {});

}  // namespace imageio

// The save rule shared by every program that writes a picture: which offer a typed name goes to,
// and which names are refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imageio/formats.h"

namespace {

using imageio::Extensions;
using imageio::PictureFormat;

constexpr std::string_view kSvg[] = {".svg"};

// PNG, JPEG, TIFF as rows of the table, then a format of the program's own.
std::vector<Extensions> offers() {
  return {imageio::pictureType(PictureFormat::Png).extensions, imageio::pictureType(PictureFormat::Jpeg).extensions,
          imageio::pictureType(PictureFormat::Tiff).extensions, kSvg};
}

TEST(SaveTarget, ATypedKnownExtensionDecidesElseTheChosenFilterAndAnUnknownOneIsRefused) {
  constexpr std::optional<std::size_t> none;
  const struct {
    const char* name;
    std::optional<std::size_t> chosen;
    std::optional<std::size_t> offer;  // nullopt: refused
    const char* path;
  } cases[] = {
      {"a.png", 0, 0, "a.png"},
      {"a.png", 1, 0, "a.png"},                // the name wins over the filter
      {"dir.x/a.JPEG", 0, 1, "dir.x/a.JPEG"},  // any case; the folder's dot is no extension
      {"a.Tif", 3, 2, "a.Tif"},
      {"a.tiff", 0, 2, "a.tiff"},
      {"a.svg", 1, 3, "a.svg"},
      {"a", 1, 1, "a.jpg"},  // the chosen filter's first extension
      {"a", 3, 3, "a.svg"},
      {"dir.x/a", 2, 2, "dir.x/a.tif"},
      {"a", none, std::nullopt, ""},       // nothing chosen, nothing named
      {"a", 4, std::nullopt, ""},          // a filter that is no offer ("All files")
      {"a.jpg.bmp", 1, std::nullopt, ""},  // known to the table, not offered
      {"a.xyz", 0, std::nullopt, ""},
      {"a.", 0, std::nullopt, ""},
      {"a.png ", 0, std::nullopt, ""},
  };
  const std::vector<Extensions> all = offers();
  for (const auto& c : cases) {
    const auto target = imageio::saveTarget(c.name, all, c.chosen);
    ASSERT_EQ(target.has_value(), c.offer.has_value()) << c.name;
    if (!target) continue;
    EXPECT_EQ(target->offer, *c.offer) << c.name;
    EXPECT_EQ(target->path, c.path) << c.name;
  }
}

TEST(SaveTarget, TheRefusalListsEveryOfferedExtensionOnce) {
  const std::vector<Extensions> all = offers();
  EXPECT_EQ(imageio::extensionList(all, " or "), ".png, .jpg, .jpeg, .tif, .tiff or .svg");
  const Extensions twice[] = {kSvg, kSvg};
  EXPECT_EQ(imageio::extensionList(twice, " or "), ".svg");
}

}  // namespace

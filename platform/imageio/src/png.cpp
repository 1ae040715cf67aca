#include "imageio/png.h"

#include <png.h>
#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "imageio/file.h"
#include "rgb_rows.h"

namespace imageio {
namespace {

// Hands the caller's rows to libpng one at a time. Kept free of objects with destructors between
// setjmp and the calls that may longjmp back to it.
struct RowSource {
  int width = 0, height = 0, bitDepth = 8, colorType = PNG_COLOR_TYPE_RGB;
  const void* (*row)(const RowSource&, int y, std::vector<std::uint8_t>& scratch) = nullptr;
  const void* data = nullptr;
  std::size_t rowBytes = 0;
  RowOrder order = RowOrder::TopDown;
};

// The 16-bit pictures are renders, mostly black with smooth clouds: unfiltered rows at a low level
// deflate about three times faster than the default and into smaller files.
constexpr int kDeepLevel = 2;

struct OutputState {
  std::vector<std::uint8_t>* out = nullptr;
  char message[256] = "unknown libpng error";
};

void onError(png_structp png, png_const_charp msg) {
  auto* state = static_cast<OutputState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", msg);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<OutputState*>(png_get_io_ptr(png));
  bool grown = true;
  try {
    state->out->insert(state->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    grown = false;  // no exception may cross libpng's frames
  }
  if (!grown) png_error(png, "out of memory");
}

void onFlush(png_structp) {}

// Returns an empty string on success, libpng's message otherwise.
std::string encodeSerial(std::vector<std::uint8_t>& out, const RowSource& src, std::vector<std::uint8_t>& scratch) {
  OutputState state;
  state.out = &out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
  if (!png) return "out of memory";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory";
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return state.message;
  }
  png_set_write_fn(png, &state, onWrite, onFlush);
  png_set_IHDR(png, info, png_uint_32(src.width), png_uint_32(src.height), src.bitDepth, src.colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (src.bitDepth == 16) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kDeepLevel);
  }
  png_write_info(png, info);
  if (src.bitDepth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  for (int y = 0; y < src.height; ++y) png_write_row(png, static_cast<png_const_bytep>(src.row(src, y, scratch)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return {};
}

// --- Large 16-bit pictures: blocks of rows deflated in parallel ---------------------------------
//
// The filtered rows (a 0 "none" byte and the big-endian samples) are cut into blocks of whole rows of
// about kBlockBytes. Each block is deflated on its own, at the serial writer's level, ending on a
// byte boundary (a sync flush; the last block finishes the stream), and goes into an IDAT chunk of
// its own. The zlib stream is the blocks in order between the zlib header and the Adler-32 of all
// rows, combined from the blocks' own. Block size and level are fixed, so the bytes do not depend
// on the number of threads.

constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
// Below this the serial writer is fast enough and its bytes are kept.
constexpr std::size_t kParallelMinBytes = 8 * kBlockBytes;

int usableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

struct Block {
  std::vector<std::uint8_t> deflated;
  std::uint32_t adler = 0;
  std::size_t rawBytes = 0;
};

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// Length, type, data, CRC of the type and data; data is given in up to three pieces.
void putChunk(std::vector<std::uint8_t>& out, const char* type, std::initializer_list<std::span<const std::uint8_t>> data) {
  std::size_t length = 0;
  for (auto piece : data) length += piece.size();
  putU32(out, std::uint32_t(length));
  const auto* name = reinterpret_cast<const std::uint8_t*>(type);
  out.insert(out.end(), name, name + 4);
  uLong crc = crc32(0L, name, 4);
  for (auto piece : data) {
    if (piece.empty()) continue;  // zlib takes a null buffer for a request of the initial value
    out.insert(out.end(), piece.begin(), piece.end());
    crc = crc32_z(crc, piece.data(), piece.size());
  }
  putU32(out, std::uint32_t(crc));
}

class BlockDeflater {
 public:
  BlockDeflater() {
    if (deflateInit2(&z_, kDeepLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  }
  ~BlockDeflater() { deflateEnd(&z_); }
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;

  // The raw deflate data of bytes, ending on a byte boundary, or finishing the stream when last.
  void deflateBlock(std::span<std::uint8_t> bytes, bool last, std::vector<std::uint8_t>& result) {
    deflateReset(&z_);
    if (packed_.empty()) packed_.resize(deflateBound(&z_, uLong(bytes.size())) + 64);
    z_.next_in = bytes.data();
    z_.avail_in = uInt(bytes.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    std::size_t done = 0;
    for (;;) {
      z_.next_out = packed_.data() + done;
      z_.avail_out = uInt(packed_.size() - done);
      const int rc = deflate(&z_, flush);
      done = packed_.size() - z_.avail_out;
      if (rc == Z_STREAM_END || (!last && rc == Z_OK && z_.avail_in == 0 && z_.avail_out > 0)) break;
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::runtime_error("zlib cannot compress the rows");
      packed_.resize(packed_.size() * 2);
    }
    result.assign(packed_.begin(), packed_.begin() + std::ptrdiff_t(done));
  }

 private:
  z_stream z_{};
  std::vector<std::uint8_t> packed_;
};

std::vector<std::uint8_t> encodeParallel16(const RowSource& src) {
  const std::size_t line = src.rowBytes + 1;
  const int rowsPerBlock = int(std::max<std::size_t>(1, kBlockBytes / line));
  const int blocks = (src.height + rowsPerBlock - 1) / rowsPerBlock;
  std::vector<Block> done(std::size_t(blocks), Block{});
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorLock;

  auto work = [&] {
    try {
      BlockDeflater deflater;
      std::vector<std::uint8_t> raw(std::size_t(rowsPerBlock) * line), unused;
      for (int b = next++; b < blocks && !failed; b = next++) {
        const int y0 = b * rowsPerBlock, y1 = std::min(src.height, y0 + rowsPerBlock);
        std::uint8_t* d = raw.data();
        for (int y = y0; y < y1; ++y) {
          *d++ = PNG_FILTER_VALUE_NONE;
          const auto* s = static_cast<const std::uint16_t*>(src.row(src, y, unused));
          for (std::size_t k = 0; k < src.rowBytes / 2; ++k) {
            *d++ = std::uint8_t(s[k] >> 8);
            *d++ = std::uint8_t(s[k]);
          }
        }
        Block& block = done[std::size_t(b)];
        block.rawBytes = std::size_t(d - raw.data());
        block.adler = std::uint32_t(adler32_z(adler32(0L, nullptr, 0), raw.data(), block.rawBytes));
        deflater.deflateBlock({raw.data(), block.rawBytes}, b == blocks - 1, block.deflated);
      }
    } catch (...) {
      std::lock_guard<std::mutex> hold(errorLock);
      if (!error) error = std::current_exception();
      failed = true;
    }
  };
  {
    std::vector<std::jthread> helpers;
    const int threads = std::min(usableCpus(), blocks);
    for (int i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
  }
  if (error) std::rethrow_exception(error);

  std::size_t total = 8 + 25 + 12 + 2 + 4;
  uLong adler = adler32(0L, nullptr, 0);
  for (const Block& block : done) {
    total += block.deflated.size() + 12;
    adler = adler32_combine(adler, block.adler, z_off_t(block.rawBytes));
  }
  std::vector<std::uint8_t> out;
  out.reserve(total);
  static constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  out.insert(out.end(), kSignature, kSignature + 8);
  std::uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 16, PNG_COLOR_TYPE_RGB, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    header[i] = std::uint8_t(std::uint32_t(src.width) >> (24 - 8 * i));
    header[4 + i] = std::uint8_t(std::uint32_t(src.height) >> (24 - 8 * i));
  }
  putChunk(out, "IHDR", {header});
  // zlib header: deflate with a 32 KiB window, "fast" level (what zlib writes for level 2).
  static constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x5E};
  std::uint8_t trailer[4];
  for (int i = 0; i < 4; ++i) trailer[i] = std::uint8_t(adler >> (24 - 8 * i));
  for (int b = 0; b < blocks; ++b) {
    std::vector<std::uint8_t>& deflated = done[std::size_t(b)].deflated;
    putChunk(out, "IDAT",
             {b == 0 ? std::span<const std::uint8_t>(kZlibHeader) : std::span<const std::uint8_t>(), deflated,
              b == blocks - 1 ? std::span<const std::uint8_t>(trailer) : std::span<const std::uint8_t>()});
    std::vector<std::uint8_t>().swap(deflated);  // the output grows as the blocks go
  }
  putChunk(out, "IEND", {});
  return out;
}

// -------------------------------------------------------------------------------------------------

const void* bufferRow(const RowSource& src, int y, std::vector<std::uint8_t>&) {
  int r = src.order == RowOrder::TopDown ? y : src.height - 1 - y;
  return static_cast<const std::uint8_t*>(src.data) + std::size_t(r) * src.rowBytes;
}

const void* bitmapRow(const RowSource& src, int y, std::vector<std::uint8_t>& scratch) {
  detail::rgbSamples(*static_cast<const paint::Bitmap*>(src.data), y, scratch.data());
  return scratch.data();
}

const void* greyBitmapRow(const RowSource& src, int y, std::vector<std::uint8_t>& scratch) {
  const auto& bitmap = *static_cast<const paint::Bitmap*>(src.data);
  const std::uint32_t* rgb = bitmap.isIndexed() ? nullptr : bitmap.rgbRow(y);
  for (int x = 0; x < src.width; ++x) scratch[std::size_t(x)] = paint::red(rgb ? rgb[x] : bitmap.pixel(x, y));
  return scratch.data();
}

bool allGrey(const paint::Bitmap& bitmap) {
  auto grey = [](paint::Color c) { return paint::red(c) == paint::green(c) && paint::green(c) == paint::blue(c); };
  if (bitmap.isIndexed()) return std::all_of(bitmap.palette().begin(), bitmap.palette().end(), grey);
  return std::all_of(bitmap.rgbPixels().begin(), bitmap.rgbPixels().end(), grey);
}

std::vector<std::uint8_t> encode(const RowSource& src) {
  if (src.width <= 0 || src.height <= 0) throw Error("Cannot write an empty picture");
  if (src.bitDepth == 16 && std::size_t(src.height) * (src.rowBytes + 1) >= kParallelMinBytes)
    return encodeParallel16(src);
  std::vector<std::uint8_t> scratch(std::size_t(src.width) * 3), out;
  std::string err = encodeSerial(out, src, scratch);
  if (!err.empty()) throw Error("Cannot write the PNG picture: " + err);
  return out;
}

void checkBuffer(std::size_t have, int width, int height, int channels) {
  if (width > 0 && height > 0 && have < std::size_t(width) * std::size_t(height) * std::size_t(channels))
    throw std::invalid_argument("PNG writer: the sample buffer is smaller than the picture");
}

RowSource bitmapSource(const paint::Bitmap& bitmap, bool grey) {
  RowSource src;
  src.width = bitmap.width();
  src.height = bitmap.height();
  src.colorType = grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
  src.row = grey ? greyBitmapRow : bitmapRow;
  src.data = &bitmap;
  return src;
}

RowSource bufferSource(int width, int height, int bitDepth, int channels, const void* samples, RowOrder order) {
  RowSource src;
  src.width = width;
  src.height = height;
  src.bitDepth = bitDepth;
  src.colorType = channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
  src.row = bufferRow;
  src.data = samples;
  src.rowBytes = std::size_t(width) * std::size_t(channels) * std::size_t(bitDepth / 8);
  src.order = order;
  return src;
}

// The writers name the file in the one message that encode() gives without it.
void checkNotEmpty(const std::filesystem::path& path, int width, int height) {
  if (width <= 0 || height <= 0) throw Error("Cannot write an empty picture to '" + path.string() + "'");
}

}  // namespace

std::vector<std::uint8_t> encodePng(const paint::Bitmap& bitmap) { return encode(bitmapSource(bitmap, false)); }

std::vector<std::uint8_t> encodePngGreyOrRgb(const paint::Bitmap& bitmap) {
  return encode(bitmapSource(bitmap, allGrey(bitmap)));
}

std::vector<std::uint8_t> encodePng8(int width, int height, int channels, std::span<const std::uint8_t> samples,
                                     RowOrder order) {
  if (channels != 3 && channels != 4) throw std::invalid_argument("PNG writer: channels must be 3 or 4");
  checkBuffer(samples.size(), width, height, channels);
  return encode(bufferSource(width, height, 8, channels, samples.data(), order));
}

std::vector<std::uint8_t> encodePng16(int width, int height, std::span<const std::uint16_t> samples,
                                      RowOrder order) {
  checkBuffer(samples.size(), width, height, 3);
  return encode(bufferSource(width, height, 16, 3, samples.data(), order));
}

void writePng(const std::filesystem::path& path, const paint::Bitmap& bitmap) {
  checkNotEmpty(path, bitmap.width(), bitmap.height());
  saveFile(path, encodePng(bitmap));
}

void writePngGreyOrRgb(const std::filesystem::path& path, const paint::Bitmap& bitmap) {
  checkNotEmpty(path, bitmap.width(), bitmap.height());
  saveFile(path, encodePngGreyOrRgb(bitmap));
}

void writePng8(const std::filesystem::path& path, int width, int height, int channels,
               std::span<const std::uint8_t> samples, RowOrder order) {
  if (channels == 3 || channels == 4) checkNotEmpty(path, width, height);
  saveFile(path, encodePng8(width, height, channels, samples, order));
}

void writePng16(const std::filesystem::path& path, int width, int height, std::span<const std::uint16_t> samples,
                RowOrder order) {
  checkNotEmpty(path, width, height);
  saveFile(path, encodePng16(width, height, samples, order));
}

}  // namespace imageio

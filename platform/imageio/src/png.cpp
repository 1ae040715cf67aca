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
  std::uint32_t adler = 0;  // of the block's rows
  std::uint32_t crc = 0;    // of "IDAT" and the deflated data (the zlib header first, for block 0)
  std::size_t rawBytes = 0;
};

// zlib header: deflate with a 32 KiB window, "fast" level (what zlib writes for level 2).
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x5E};
constexpr std::uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};

void storeBigEndian(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (24 - 8 * i));
}

// A whole chunk whose data is small: length, type, data, CRC.
void putChunk(const ByteSink& sink, const char* type, std::span<const std::uint8_t> data) {
  std::uint8_t head[8], tail[4];
  storeBigEndian(head, std::uint32_t(data.size()));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0L, head + 4, 4);
  if (!data.empty()) crc = crc32_z(crc, data.data(), data.size());
  storeBigEndian(tail, std::uint32_t(crc));
  sink(head);
  if (!data.empty()) sink(data);
  sink(tail);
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
      if (rc != Z_OK && rc != Z_BUF_ERROR) throw Error("zlib cannot compress the rows");
      packed_.resize(packed_.size() * 2);
    }
    result.assign(packed_.begin(), packed_.begin() + std::ptrdiff_t(done));
  }

 private:
  z_stream z_{};
  std::vector<std::uint8_t> packed_;
};

// The samples as big-endian bytes; the row and the bytes do not overlap, so the loop is vectorised.
void bigEndianRow(const std::uint16_t* __restrict samples, std::size_t n, std::uint8_t* __restrict bytes) {
  for (std::size_t k = 0; k < n; ++k) {
    bytes[2 * k] = std::uint8_t(samples[k] >> 8);
    bytes[2 * k + 1] = std::uint8_t(samples[k]);
  }
}

// Fills block b's rows (the filter byte and big-endian samples) and deflates them.
void compressBlock(const RowSource& src, int b, int rowsPerBlock, bool last, BlockDeflater& deflater,
                   std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>& scratch, Block& block) {
  const int y0 = b * rowsPerBlock, y1 = std::min(src.height, y0 + rowsPerBlock);
  std::uint8_t* d = raw.data();
  for (int y = y0; y < y1; ++y) {
    *d++ = PNG_FILTER_VALUE_NONE;
    bigEndianRow(static_cast<const std::uint16_t*>(src.row(src, y, scratch)), src.rowBytes / 2, d);
    d += src.rowBytes;
  }
  block.rawBytes = std::size_t(d - raw.data());
  block.adler = std::uint32_t(adler32_z(adler32(0L, nullptr, 0), raw.data(), block.rawBytes));
  deflater.deflateBlock({raw.data(), block.rawBytes}, last, block.deflated);
  uLong crc = crc32(0L, kIdat, 4);
  if (b == 0) crc = crc32(crc, kZlibHeader, 2);
  block.crc = std::uint32_t(crc32_z(crc, block.deflated.data(), block.deflated.size()));
}

std::vector<Block> compressBlocks(const RowSource& src) {
  // libpng's own limit, which its serial writer enforces
  if (src.width > PNG_USER_WIDTH_MAX || src.height > PNG_USER_HEIGHT_MAX)
    throw Error("Cannot write the PNG picture: it is larger than " + std::to_string(PNG_USER_WIDTH_MAX) + " x " +
                std::to_string(PNG_USER_HEIGHT_MAX) + " pixels");
  const std::size_t line = src.rowBytes + 1;
  const int rowsPerBlock = int(std::max<std::size_t>(1, kBlockBytes / line));
  const int blocks = (src.height + rowsPerBlock - 1) / rowsPerBlock;
  std::vector<Block> done(static_cast<std::size_t>(blocks));
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex errorLock;
  auto work = [&] {
    try {
      BlockDeflater deflater;
      std::vector<std::uint8_t> raw(std::size_t(rowsPerBlock) * line), scratch(src.rowBytes);
      for (int b = next++; b < blocks && !failed; b = next++)
        compressBlock(src, b, rowsPerBlock, b == blocks - 1, deflater, raw, scratch, done[std::size_t(b)]);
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
  return done;
}

// The size of the file emitBlocks writes.
std::size_t fileSize(const std::vector<Block>& blocks) {
  std::size_t size = 8 + 25 + 2 + 4 + 12;
  for (const Block& block : blocks) size += block.deflated.size() + 12;
  return size;
}

// The file: signature, header, the blocks (each freed once written), end.
void emitBlocks(const RowSource& src, std::vector<Block>& done, const ByteSink& sink) {
  const int blocks = int(done.size());
  static constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  sink(kSignature);
  std::uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 16, PNG_COLOR_TYPE_RGB, 0, 0, 0};
  storeBigEndian(header, std::uint32_t(src.width));
  storeBigEndian(header + 4, std::uint32_t(src.height));
  putChunk(sink, "IHDR", header);
  uLong adler = adler32(0L, nullptr, 0);
  for (const Block& block : done) adler = adler32_combine(adler, block.adler, z_off_t(block.rawBytes));
  std::uint8_t trailer[4];
  storeBigEndian(trailer, std::uint32_t(adler));
  for (int b = 0; b < blocks; ++b) {
    Block& block = done[std::size_t(b)];
    const bool first = b == 0, last = b == blocks - 1;
    std::uint8_t head[8], tail[4];
    storeBigEndian(head, std::uint32_t(block.deflated.size() + (first ? 2 : 0) + (last ? 4 : 0)));
    std::memcpy(head + 4, kIdat, 4);
    uLong crc = block.crc;
    if (last) crc = crc32_combine(crc, crc32(0L, trailer, 4), 4);
    storeBigEndian(tail, std::uint32_t(crc));
    sink(head);
    if (first) sink(kZlibHeader);
    sink(block.deflated);
    if (last) sink(trailer);
    sink(tail);
    std::vector<std::uint8_t>().swap(block.deflated);
  }
  putChunk(sink, "IEND", {});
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

// The rows of a Png16Rows, made into the scratch row (16-bit aligned, as a vector's storage is).
const void* madeRow(const RowSource& src, int y, std::vector<std::uint8_t>& scratch) {
  auto* samples = reinterpret_cast<std::uint16_t*>(scratch.data());
  (*static_cast<const Png16Rows*>(src.data))(y, samples);
  return samples;
}

bool allGrey(const paint::Bitmap& bitmap) {
  auto grey = [](paint::Color c) { return paint::red(c) == paint::green(c) && paint::green(c) == paint::blue(c); };
  if (bitmap.isIndexed()) return std::all_of(bitmap.palette().begin(), bitmap.palette().end(), grey);
  return std::all_of(bitmap.rgbPixels().begin(), bitmap.rgbPixels().end(), grey);
}

bool parallel(const RowSource& src) {
  return src.bitDepth == 16 && std::size_t(src.height) * (src.rowBytes + 1) >= kParallelMinBytes;
}

// Large 16-bit pictures in parallel blocks, the others through libpng.
std::vector<std::uint8_t> encode(const RowSource& src, const ByteSink* sink) {
  if (src.width <= 0 || src.height <= 0) throw Error("Cannot write an empty picture");
  std::vector<std::uint8_t> out;
  if (parallel(src)) {
    auto blocks = compressBlocks(src);
    if (sink) {
      emitBlocks(src, blocks, *sink);
    } else {
      out.reserve(fileSize(blocks));
      emitBlocks(src, blocks,
                 [&](std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); });
    }
    return out;
  }
  std::vector<std::uint8_t> scratch(std::max(std::size_t(src.width) * 3, src.rowBytes));
  std::string err = encodeSerial(out, src, scratch);
  if (!err.empty()) throw Error("Cannot write the PNG picture: " + err);
  if (sink) (*sink)(out);
  return out;
}

std::vector<std::uint8_t> encode(const RowSource& src) { return encode(src, nullptr); }

void checkBuffer(std::size_t have, int width, int height, int channels) {
  if (width > 0 && height > 0 && have < std::size_t(width) * std::size_t(height) * std::size_t(channels))
    throw Error("PNG writer: the sample buffer is smaller than the picture");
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
  if (channels != 3 && channels != 4) throw Error("PNG writer: channels must be 3 or 4");
  checkBuffer(samples.size(), width, height, channels);
  return encode(bufferSource(width, height, 8, channels, samples.data(), order));
}

void encodePng16(int width, int height, std::span<const std::uint16_t> samples, RowOrder order, const ByteSink& sink) {
  checkBuffer(samples.size(), width, height, 3);
  encode(bufferSource(width, height, 16, 3, samples.data(), order), &sink);
}

std::vector<std::uint8_t> encodePng16(int width, int height, std::span<const std::uint16_t> samples, RowOrder order) {
  checkBuffer(samples.size(), width, height, 3);
  return encode(bufferSource(width, height, 16, 3, samples.data(), order));
}

void encodePng16(int width, int height, const Png16Rows& rows, const ByteSink& sink) {
  RowSource src = bufferSource(width, height, 16, 3, &rows, RowOrder::TopDown);
  src.row = madeRow;
  encode(src, &sink);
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
  checkBuffer(samples.size(), width, height, 3);
  // Streamed: the blocks go to the file as they are, never joined in memory.
  saveFile(path, [&](const ByteSink& sink) { encodePng16(width, height, samples, order, sink); });
}

void writePng16(const std::filesystem::path& path, int width, int height, const Png16Rows& rows) {
  checkNotEmpty(path, width, height);
  saveFile(path, [&](const ByteSink& sink) { encodePng16(width, height, rows, sink); });
}

}  // namespace imageio

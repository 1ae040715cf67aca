/*
 * Encodes a paint::Bitmap as JPEG through libjpeg, into a byte vector or into a file. encodeJpeg
 * validates the input with check, then encode runs one compression and feeds it rows converted by
 * detail::rgbSamples through a single reused row buffer. The Destination callbacks grow the output
 * vector as libjpeg fills it and trim it at the end. ErrorManager turns a libjpeg fatal error into
 * a longjmp back into encode, which returns the message for encodeJpeg to throw as Error.
 * writeJpeg checks with the path first so that its messages name the file.
 */
#include "imageio/jpeg.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <new>
#include <string>
#include <vector>

#include "imageio/file.h"
#include "rgb_rows.h"

namespace imageio {
namespace {

// libjpeg's default error handler ends the process; this one returns to encode() with the message.
struct ErrorManager {
  // Must stay the first member: onError casts the jpeg_error_mgr pointer that libjpeg holds back
  // to ErrorManager.
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Formats the pending message into the buffer, then jumps to the setjmp in encode, so control
// never returns into libjpeg.
void onError(j_common_ptr cinfo) {
  auto* mgr = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, mgr->message);
  std::longjmp(mgr->jump, 1);
}

// Drops warnings and trace messages instead of printing them.
void onMessage(j_common_ptr) {}

// Collects the compressed data in a vector that grows as libjpeg fills it.
struct Destination {
  // First member for the same reason as in ErrorManager: the dest pointer is cast back to
  // Destination.
  jpeg_destination_mgr base;
  std::vector<std::uint8_t>* out;
};

constexpr std::size_t kDestinationStep = 64 * 1024;

void destinationStart(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<Destination*>(cinfo->dest);
  d->out->resize(kDestinationStep);
  d->base.next_output_byte = d->out->data();
  d->base.free_in_buffer = d->out->size();
}

// Doubles the vector, for example from 65536 to 131072 bytes, and hands libjpeg the new upper half
// starting at the old size. next_output_byte is recomputed from data() because the resize may move
// the storage.
boolean destinationFull(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<Destination*>(cinfo->dest);
  const std::size_t used = d->out->size();
  bool grown = true;
  try {
    d->out->resize(used * 2);
  } catch (const std::bad_alloc&) {
    grown = false;  // no exception may cross libjpeg's frames
  }
  // ERREXIT1 goes through onError and longjmps, so the lines below run only after a successful
  // resize.
  if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  d->base.next_output_byte = d->out->data() + used;
  d->base.free_in_buffer = d->out->size() - used;
  return TRUE;
}

void destinationEnd(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<Destination*>(cinfo->dest);
  // size minus free_in_buffer is the number of bytes libjpeg actually wrote; the unused tail is
  // cut off.
  d->out->resize(d->out->size() - d->base.free_in_buffer);
}

// Returns an empty string on success, libjpeg's message otherwise. No object with a destructor
// lives between setjmp and the library calls.
std::string encode(std::vector<std::uint8_t>& out, const paint::Bitmap& bitmap, int quality, std::uint8_t* row) {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  Destination dest{{}, &out};
  dest.base.init_destination = destinationStart;
  dest.base.empty_output_buffer = destinationFull;
  dest.base.term_destination = destinationEnd;
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = onError;
  err.base.output_message = onMessage;
  // setjmp returns nonzero when onError jumps back; destroying cinfo frees libjpeg's memory, and
  // the message is copied into the returned string.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return err.message;
  }
  jpeg_create_compress(&cinfo);
  cinfo.dest = &dest.base;
  cinfo.image_width = JDIMENSION(bitmap.width());
  cinfo.image_height = JDIMENSION(bitmap.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so the colour space must be set before it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // next_scanline grows by one with each jpeg_write_scanlines call, so each bitmap row is
  // converted just before it is written.
  while (cinfo.next_scanline < cinfo.image_height) {
    detail::rgbSamples(bitmap, int(cinfo.next_scanline), row);
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return {};
}

// The writer's messages name the file.
void check(const paint::Bitmap& bitmap, int quality, const std::filesystem::path* path) {
  if (quality < 1 || quality > 100) throw Error("JPEG quality must be 1 to 100");
  if (bitmap.empty()) throw Error("Cannot write an empty picture" + (path ? " to '" + path->string() + "'" : ""));
  if (bitmap.width() > JPEG_MAX_DIMENSION || bitmap.height() > JPEG_MAX_DIMENSION)
    throw Error("Cannot write " + (path ? "'" + path->string() + "'" : "the picture") +
                ": the picture is too large for a JPEG file");
}

}  // namespace

std::vector<std::uint8_t> encodeJpeg(const paint::Bitmap& bitmap, int quality) {
  check(bitmap, quality, nullptr);
  // One row of interleaved RGB, 3 bytes per pixel, reused for every scanline.
  std::vector<std::uint8_t> row(std::size_t(bitmap.width()) * 3), out;
  std::string err = encode(out, bitmap, quality, row.data());
  if (!err.empty()) throw Error("Cannot write the JPEG picture: " + err);
  return out;
}

void writeJpeg(const std::filesystem::path& path, const paint::Bitmap& bitmap, int quality) {
  check(bitmap, quality, &path);
  // check runs here with the path so that its errors name the file; encodeJpeg repeats the check
  // without the path.
  saveFile(path, encodeJpeg(bitmap, quality));
}

}  // namespace imageio

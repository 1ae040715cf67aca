// Bit blits: ternary raster operations of pattern (the brush), source and destination, with the
// mono<->colour conversions by background and text colour, and nearest-pixel stretching for any
// signed extents. Only destination pixels inside the clip are visited.
#include <cstdlib>
#include <vector>

#include "impl.h"

namespace paint {

using detail::i128;
using detail::i64;

namespace {

// code is bits 16-23 of a GDI ROP. Common codes are computed directly; the others come from the
// truth table, where bit i selects the P/S/D combination with P = i&4, S = i&2, D = i&1. For 0xCC
// the set bits are 2, 3, 6 and 7, all with S set, and their union is S.
inline std::uint32_t rop3(std::uint8_t code, std::uint32_t P, std::uint32_t S, std::uint32_t D) {
  switch (code) {
    case 0xCC: return S;
    case 0x88: return S & D;
    case 0xEE: return S | D;
    case 0x66: return S ^ D;
    case 0x44: return S & ~D;
    case 0x33: return ~S;
    case 0x11: return ~(S | D);
    case 0xC0: return P & S;
    case 0xBB: return ~S | D;
    case 0xF0: return P;
    case 0xFB: return P | ~S | D;
    case 0x5A: return P ^ D;
    case 0x55: return ~D;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    default: break;
  }
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((code >> i) & 1)) continue;
    r |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
  }
  return r;
}

// Dest pixels d + k*sign(n), k in [0, |n|), restricted to [lo, hi): the k range.
void visibleSteps(i64 d, i64 n, i64 lo, i64 hi, i64& k0, i64& k1) {
  // For n < 0 the pixels are d, d-1, ..., so d-k in [lo, hi) gives k in [d-hi+1, d-lo+1). For
  // example, d=10, n=-5, lo=8, hi=20 gives k in [0, 3), which covers pixels 10, 9 and 8.
  const i64 an = std::llabs(n);
  if (n > 0) {
    k0 = lo - d;
    k1 = hi - d;
  } else {
    k0 = d - hi + 1;
    k1 = d - lo + 1;
  }
  k0 = std::max<i64>(k0, 0);
  k1 = std::min<i64>(k1, an);
}

// Source position for dest step k: the source pixel whose span holds the centre of dest pixel k.
i64 sourceAt(i64 k, i64 dn, i64 s, i64 sn) {
  // j = floor((2k+1)|sn| / (2|dn|)), computed in 128 bits because the product can exceed 64. For
  // dn=4 and sn=2, k = 0..3 gives j = 0, 0, 1, 1.
  const i64 j = i64(i128(2 * k + 1) * std::llabs(sn) / (i128(2) * std::llabs(dn)));
  return sn > 0 ? s + j : s - j;
}

// Integer luma with the 299/587/114 weights, in the range 0..255.
int luminance(Color c) { return (int(red(c)) * 299 + int(green(c)) * 587 + int(blue(c)) * 114) / 1000; }

}  // namespace

bool DC::Impl::blit(DC& dst, i64 dx, i64 dy, i64 dw, i64 dh, const Bitmap* src, Color srcBk, i64 sx, i64 sy, i64 sw,
                    i64 sh, Rop rop) {
  const std::uint8_t code = std::uint8_t((std::uint32_t(rop) >> 16) & 0xFF);
  // Compares the code bits where S is 1 (2, 3, 6, 7, shifted down) with those where S is 0. If
  // they are equal, the result ignores the source. PatCopy 0xF0 gives 0x30 on both sides; SrcCopy
  // 0xCC gives 0x33 against 0x00.
  const bool needsSrc = ((code >> 2) & 0x33) != (code & 0x33);
  if (needsSrc && (!src || src->empty())) return false;
  // An empty destination succeeds with nothing drawn. It is tested after the source check, so a
  // missing source still returns false.
  if (dw == 0 || dh == 0) return true;
  if (needsSrc && (sw == 0 || sh == 0)) return false;
  if (!needsSrc) {
    sw = dw;
    sh = dh;
  }
  Bitmap& target = *dst.target_;
  const Rect clip = clipRect(dst);
  if (clip.empty()) return true;
  i64 kx0, kx1, ky0, ky1;
  visibleSteps(dx, dw, clip.left, clip.right, kx0, kx1);
  visibleSteps(dy, dh, clip.top, clip.bottom, ky0, ky1);
  // Nothing inside the clip still counts as success.
  if (kx0 >= kx1 || ky0 >= ky1) return true;

  // a blit from a bitmap onto itself reads the picture as it was before
  Bitmap copy;
  // Reads from a snapshot, so pixels written earlier in the loop are not read back as source.
  if (needsSrc && src == &target) {
    copy = *src;
    src = &copy;
  }

  const bool dstMono = target.isMono();
  const bool srcMono = needsSrc && src->isMono();
  Color pattern = dst.brush_.null ? kBlack : dst.brush_.color;
  // On a mono target the brush colour is thresholded to black or white at luminance 128.
  if (dstMono) pattern = luminance(pattern) >= 128 ? kWhite : kBlack;

  // Source column per visible destination column, computed once for all rows. -1 marks columns
  // that fall outside the source; those destination pixels are left untouched.
  std::vector<int> srcCol(std::size_t(kx1 - kx0), -1);
  if (needsSrc)
    for (i64 k = kx0; k < kx1; ++k) {
      const i64 c = sourceAt(k, dw, sx, sw);
      srcCol[std::size_t(k - kx0)] = (c >= 0 && c < src->width()) ? int(c) : -1;
    }
  auto sourceColour = [&](int x, int y) -> Color {
    // Mono to colour: index 0 takes the text colour and index 1 the background colour.
    if (srcMono && !dstMono) return src->indexRow(y)[x] == 0 ? dst.textColor_ : dst.bkColor_;
    const Color c = src->isIndexed() ? src->pixel(x, y) : (src->rgbRow(y)[x] & 0x00FFFFFFu);
    // Colour to mono: only the source background colour becomes white.
    if (!srcMono && dstMono) return c == srcBk ? kWhite : kBlack;
    return c;
  };

  const i64 sdx = dw > 0 ? 1 : -1;
  // 0xCC needs a source, so src is non-null whenever the right-hand test runs. This path copies
  // raw words without rop3 or palette lookups.
  const bool plainCopy = code == 0xCC && !target.isIndexed() && !src->isIndexed();
  for (i64 ky = ky0; ky < ky1; ++ky) {
    const i64 y = dh > 0 ? dy + ky : dy - ky;
    int srow = 0;
    if (needsSrc) {
      const i64 r = sourceAt(ky, dh, sy, sh);
      // Rows whose source falls outside the bitmap are skipped entirely.
      if (r < 0 || r >= src->height()) continue;
      srow = int(r);
    }
    if (plainCopy) {
      std::uint32_t* out = target.rgbRow(int(y));
      const std::uint32_t* in = src->rgbRow(srow);
      // Starts at the first visible column; sdx is -1 for mirrored extents, so x walks leftwards.
      i64 x = dx + sdx * kx0;
      for (i64 k = kx0; k < kx1; ++k, x += sdx) {
        const int c = srcCol[std::size_t(k - kx0)];
        if (c >= 0) out[x] = in[c] & 0x00FFFFFFu;
      }
      continue;
    }
    i64 x = dx + sdx * kx0;
    for (i64 k = kx0; k < kx1; ++k, x += sdx) {
      Color S = 0;
      if (needsSrc) {
        const int c = srcCol[std::size_t(k - kx0)];
        if (c < 0) continue;
        S = sourceColour(c, srow);
      }
      if (!target.isIndexed()) {
        std::uint32_t& px = target.rgbRow(int(y))[x];
        // rop3 may set the top byte through ~, so the result is masked back to 24 bits.
        px = rop3(code, pattern, S, px) & 0x00FFFFFFu;
      } else {
        // Indexed targets are read through the palette and written back through setPixel, which
        // stores the nearest entry.
        const Color D = target.pixel(int(x), int(y));
        target.setPixel(int(x), int(y), rop3(code, pattern, S, D) & 0x00FFFFFFu);
      }
    }
  }
  return true;
}

// Each side is mapped through its own DC, and the extents come from the mapped end points. With a
// 1:1 destination, a 2:1 source and w=10, sourceAt(k, 10, s, 20) = s + 2k + 1, so every other
// source pixel is taken.
bool DC::bitBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, Rop rop) {
  const i64 dx0 = Impl::devX(*this, x), dx1 = Impl::devX(*this, i64(x) + w);
  const i64 dy0 = Impl::devY(*this, y), dy1 = Impl::devY(*this, i64(y) + h);
  const i64 sx0 = Impl::devX(src, sx), sx1 = Impl::devX(src, i64(sx) + w);
  const i64 sy0 = Impl::devY(src, sy), sy1 = Impl::devY(src, i64(sy) + h);
  return Impl::blit(*this, dx0, dy0, dx1 - dx0, dy1 - dy0, src.target_, src.bkColor_, sx0, sy0, sx1 - sx0, sy1 - sy0,
                    rop);
}

bool DC::bitBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, Rop rop) {
  const i64 dx0 = Impl::devX(*this, x), dx1 = Impl::devX(*this, i64(x) + w);
  const i64 dy0 = Impl::devY(*this, y), dy1 = Impl::devY(*this, i64(y) + h);
  // The source rectangle is in raw pixels, not mapped through this DC.
  return Impl::blit(*this, dx0, dy0, dx1 - dx0, dy1 - dy0, &src, bkColor_, sx, sy, w, h, rop);
}

bool DC::stretchBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, int sw, int sh, Rop rop) {
  const i64 dx0 = Impl::devX(*this, x), dx1 = Impl::devX(*this, i64(x) + w);
  const i64 dy0 = Impl::devY(*this, y), dy1 = Impl::devY(*this, i64(y) + h);
  const i64 sx0 = Impl::devX(src, sx), sx1 = Impl::devX(src, i64(sx) + sw);
  const i64 sy0 = Impl::devY(src, sy), sy1 = Impl::devY(src, i64(sy) + sh);
  return Impl::blit(*this, dx0, dy0, dx1 - dx0, dy1 - dy0, src.target_, src.bkColor_, sx0, sy0, sx1 - sx0, sy1 - sy0,
                    rop);
}

bool DC::stretchBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, int sw, int sh, Rop rop) {
  const i64 dx0 = Impl::devX(*this, x), dx1 = Impl::devX(*this, i64(x) + w);
  const i64 dy0 = Impl::devY(*this, y), dy1 = Impl::devY(*this, i64(y) + h);
  return Impl::blit(*this, dx0, dy0, dx1 - dx0, dy1 - dy0, &src, bkColor_, sx, sy, sw, sh, rop);
}

void DC::patBlt(int x, int y, int w, int h, Rop rop) {
  const i64 dx0 = Impl::devX(*this, x), dx1 = Impl::devX(*this, i64(x) + w);
  const i64 dy0 = Impl::devY(*this, y), dy1 = Impl::devY(*this, i64(y) + h);
  // There is no source, so a rop that needs one draws nothing; the false result is dropped.
  Impl::blit(*this, dx0, dy0, dx1 - dx0, dy1 - dy0, nullptr, bkColor_, 0, 0, 0, 0, rop);
}

}  // namespace paint

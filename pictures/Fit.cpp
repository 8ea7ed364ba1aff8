#include "Fit.h"

#include <bit>

namespace tintwell::pictures {
namespace {

__extension__ typedef unsigned __int128 u128; // GCC and Clang on 64-bit targets

int bitLength(u128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// A positive binary number significand * 2^-shift with exactly 64 significant bits.
struct Extended {
  std::uint64_t significand;
  int shift;
};

// Rounds v * 2^-shift (v > 0) to 64 significant bits, ties to even.
Extended roundTo64(u128 v, int shift) {
  const int excess = bitLength(v) - 64;
  if (excess <= 0) return {static_cast<std::uint64_t>(v << -excess), shift - excess};
  const u128 half = u128{1} << (excess - 1);
  const u128 rest = v & ((u128{1} << excess) - 1);
  u128 kept = v >> excess;
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  shift -= excess;
  if (bitLength(kept) > 64) { // carried into a new bit: 2^64 becomes 2^63 one place up
    kept >>= 1;
    --shift;
  }
  return {static_cast<std::uint64_t>(kept), shift};
}

// num / den (num > 0, den > 0, both below 2^63) rounded to 64 significant bits.
Extended quotient(std::uint64_t num, std::uint64_t den) {
  // Scale the numerator so that the integer quotient has 65 or 66 bits (num * 2^shift stays
  // below 2^128), then round that quotient with a sticky bit for the remainder to 64 bits: the
  // lowest quotient bit decides the rounding, the sticky bit tells a tie from more than half.
  const int shift = 65 - bitLength(num) + bitLength(den);
  const u128 scaled = u128{num} << shift;
  u128 q = scaled / den;
  const bool inexact = scaled % den != 0;
  q = (q << 1) | (inexact ? 1 : 0);
  return roundTo64(q, shift + 1);
}

} // namespace

std::int64_t scaledSide(std::int64_t small, std::int64_t large) {
  if (small <= 0 || large <= 0 || small > large) return 0;
  const Extended q = quotient(static_cast<std::uint64_t>(small), static_cast<std::uint64_t>(large));
  const Extended p = roundTo64(u128{q.significand} * kFitBox, q.shift);
  // Truncate significand * 2^-shift toward zero.
  // small <= large keeps the product at most 150, so the shift is well above zero.
  if (p.shift >= 64) return 0;
  return static_cast<std::int64_t>(p.significand >> p.shift);
}

FitSize fitToBox(int w, int h) {
  w = w < 0 ? 0 : w;
  h = h < 0 ? 0 : h;
  if (h > kFitBox && h > w) return {static_cast<int>(scaledSide(w, h)), kFitBox};
  if (h > kFitBox || w > kFitBox) return {kFitBox, static_cast<int>(scaledSide(h, w))};
  return {w, h};
}

} // namespace tintwell::pictures

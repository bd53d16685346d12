/*
 * Encodes three bytes at a time into four alphabet characters, with '=' padding and optional CR LF
 * line breaks. Decodes by shifting six bits per alphabet character into an accumulator and taking
 * out a byte whenever eight bits are waiting.
 */
#include "values/base64.h"

#include <array>
#include <cstdint>

namespace values {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives each byte its index in kAlphabet; every other byte maps to -1, which DecodeBase64 skips.
// The table is built at compile time.
constexpr std::array<int, 256> decodeTable() {
  std::array<int, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  }
  return table;
}

}  // namespace

std::string EncodeBase64(std::string_view bytes, int lineWidth) {
  std::string encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Taking i + 2 < size keeps all three reads in range; a last one or two bytes are left for the
  // padded tail.
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16 |
                          static_cast<unsigned char>(bytes[i + 1]) << 8 |
                          static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) encoded += kAlphabet[(group >> shift) & 63];
  }
  if (std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    encoded += kAlphabet[(group >> 18) & 63];
    encoded += kAlphabet[(group >> 12) & 63];
    // The single byte 0x4D gives "TQ==", while two leftover bytes give three characters and one
    // '='.
    encoded += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    encoded += '=';
  }
  if (lineWidth <= 0) return encoded;

  std::string lines;
  const auto width = static_cast<std::size_t>(lineWidth);
  for (std::size_t start = 0; start < encoded.size(); start += width) {
    if (start > 0) lines += "\r\n";
    lines.append(encoded, start, width);
  }
  return lines;
}

std::string DecodeBase64(std::string_view text) {
  static constexpr auto kTable = decodeTable();
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (char c : text) {
    if (c == '=') break;
    int sextet = kTable[static_cast<unsigned char>(c)];
    if (sextet < 0) continue;
    // At most 13 bits are ever pending, so masking to 24 bits loses nothing and keeps long input
    // from overflowing.
    bits = (bits << 6 | static_cast<std::uint32_t>(sextet)) & 0xFFFFFF;
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      // For "TQ", bitCount reaches 12: 0x4D comes out, and 4 bits stay behind to be dropped at the
      // end.
      bytes += static_cast<char>((bits >> bitCount) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace values

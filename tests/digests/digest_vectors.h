// Known digests shared by the MD5 and SHA-256 tests, and feeding data in random pieces.
#pragma once

#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace digest_test {

// Both digests are lower-case hex, as hex() writes them, because the tests compare the strings
// exactly.
struct TextVector {
  std::string text;
  const char *md5;
  const char *sha256;
};

// RFC 1321's suite, the FIPS 180-4 examples (two multi-block messages) and one million 'a's.
inline std::vector<TextVector> text_vectors() {
  return {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"a", "0cc175b9c0f1b6a831c399e269772661", "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0",
       "f7846f55cf23e14eebeab5b4e1550cad5b509e3348fbc4efa3a1413d393cb650"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b",
       "71c480df93d6ae2f1efad1447c66c9525e316218cf51fc8d9ed832f2daf18b73"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f",
       "db4bfcbd4da0cd85a60c3c37d3fbd8805c77f15fc6b1fdfe614ee0a7c8fdb4c0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a", "f371bc4a311f2b009eef952dd83ca80e2b60026c8e935592d0f9c308453c813e"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrst"
       "u",
       "03dd8807a93175fb062dfb55dc7d359c", "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
}

// Lengths either side of the padding limits (55/56 bytes into a block) and of block ends.
struct PatternVector {
  // The message is not stored: pattern(length) builds it, so a change to that formula makes both
  // digests of every entry wrong.
  size_t length;
  const char *md5;
  const char *sha256;
};
// Padding adds one byte and an 8-byte length. 55 + 1 + 8 = 64 still fits one block, while 56
// spills into a second; 119 and 120 are the same pair one block later. 1000 bytes make 15 full
// blocks and 40 bytes over.
inline constexpr PatternVector kPatternVectors[] = {
    {1, "8666683506aacd900bbd5a74ac4edf68", "084fed08b978af4d7d196a7446a86b58009e636b611db16211b65a9aadff29c5"},
    {55, "52c0e574e1198de5fe3f8f11440dcb1b", "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
    {56, "46c9907fc908ee68b1e7b8e71286a518", "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
    {57, "1c805dd236c35cab25fcb1bc73802c51", "35df609437dcfea3279283ab79fd554e2bf78f8f7ae2de532d8ee300b09e8f73"},
    {63, "a62f6d59e837867693f042f5b8f5a236", "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
    {64, "7160b8fb5e9e4023d549c3971fbaeead", "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
    {65, "70bd662e7aefbda85a0f7244167b7897", "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
    {119, "e84905d4214f4d1ca56c2cdcc152b143", "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e"},
    {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc", "7836b787757e95e58b3ca5aec90b1b004e8deba1e50e9675af9cabf1a13a04b5"},
    {127, "acce2474d6cc8302120d09c818d17ef7", "a8d23e75d936f303d248888d9b165ee543f4cbafcad3c9dd2a79bd84faa11d07"},
    {128, "10b2da1a82f16d99a81a7203fe9f02cb", "d2742f1f4ac6bb7ca2b239ee18402ba8b3f9f8e652d2a72973c2b9ba11c08cf6"},
    {1000, "10046f077f2082ac19676b8079f1cb1a", "1e9bc38cbf860b9ec31918b065f9b52476c549a782e0e7990bed8ce3868d2371"},
};

// Bytes with every value, so sign or byte-order slips change the digest.
inline std::string pattern(size_t length) {
  std::string data(length, '\0');
  // The values start 3, 10, 17, reach 255 at index 36 and wrap to 6 at index 37. As 7 is odd, no
  // value repeats within 256 bytes, so a block read from the wrong offset differs. All 256 values
  // appear only from length 256 on.
  for (size_t i = 0; i < length; ++i) data[i] = static_cast<char>((i * 7 + 3) & 0xff);
  return data;
}

inline std::string hex(const unsigned char *bytes, size_t n) {
  std::string out;
  // Room for two digits and the terminator. An unsigned char never needs more, and the zero in the
  // format keeps 0x0a as "0a", so n bytes always give 2n characters.
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

// Piece lengths that add up to `total`: empty pieces, single bytes and pieces longer than a block,
// so every pending-byte count meets every alignment of the caller's data.
inline std::vector<size_t> random_pieces(size_t total, std::mt19937 &rng) {
  // A total of 0 gives an empty list, so the caller then makes no update call at all. The
  // generator is taken by reference and moves on, so that repeated calls cut the same length
  // differently.
  std::vector<size_t> pieces;
  // Of ten equally likely draws, one gives an empty piece, one a single byte, one a length of 64
  // to 300, and the other seven a length of 2 to 70.
  std::uniform_int_distribution<int> kind(0, 9);
  while (total > 0) {
    size_t n;
    switch (kind(rng)) {
      case 0:
        // An empty piece leaves the total as it was; the loop still ends because the other draws
        // take at least one byte.
        n = 0;
        break;
      case 1:
        n = 1;
        break;
      case 2:
        n = std::uniform_int_distribution<size_t>(64, 300)(rng);
        break;
      default:
        n = std::uniform_int_distribution<size_t>(2, 70)(rng);
        break;
    }
    // The last piece is cut to what is left: with 5 bytes remaining, a draw of 70 becomes 5.
    // Without this the pieces would run past the data and the unsigned total would wrap instead of
    // reaching 0.
    if (n > total) n = total;
    pieces.push_back(n);
    total -= n;
  }
  return pieces;
}

}  // namespace digest_test

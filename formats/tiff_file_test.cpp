/*
 * Reads the encoder's output back with a small TIFF parser of its own rather than with libtiff, so
 * that a mistake in using the library cannot hide itself. TiffReader turns the first directory
 * into a map from tag to Entry, reporting structural errors as test failures on the way, and the
 * tests then look up tags in that map. The last test checks the embedded ICC profiles themselves,
 * without encoding a picture.
 */
#include "formats/tiff_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "formats/srgb_profiles.h"

namespace framecast {

namespace {

// One directory entry of a classic TIFF file: its type, count and the bytes
// of its values (inline or at their offset).
struct Entry {
  // The zero default matters for tags that are absent: looking one up with operator[] yields an
  // entry with no valid type and no values.
  uint16_t type = 0;
  uint32_t count = 0;
  std::vector<uint8_t> values;
};

// Keeps a reference to the buffer, which must therefore outlive the reader.
class TiffReader {
 public:
  explicit TiffReader(const ByteBuffer& bytes) : bytes_(bytes) {}

  // The first directory's entries, keyed by tag, checking that tags ascend
  // and everything lies within the file.
  std::map<uint16_t, Entry> entries() {
    std::map<uint16_t, Entry> result;
    if (bytes_.size() < 8 || !(bytes_[0] == bytes_[1] && (bytes_[0] == 'I' || bytes_[0] == 'M'))) {
      ADD_FAILURE() << "no TIFF byte order mark";
      return result;
    }
    // Must be set before the first u16 or u32 call, since both decode by it.
    big_ = bytes_[0] == 'M';
    EXPECT_EQ(u16(2), 42);
    uint32_t ifd = u32(4);
    if (!inside(ifd, 2)) return result;
    uint16_t count = u16(ifd);
    // Each entry takes 12 bytes, and a 4-byte offset of the next directory follows the last one.
    // Checking the whole table here lets the loop read its entries without further tests.
    if (!inside(ifd + 2, 12u * count + 4)) return result;
    // Below every possible tag, so the first comparison holds even for tag 0.
    int previous = -1;
    // Indexed by the TIFF field type; index 0 is no type and is refused below.
    constexpr uint32_t kTypeBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};  // 13: IFD
    for (uint16_t i = 0; i < count; ++i) {
      uint32_t at = ifd + 2 + 12u * i;
      uint16_t tag = u16(at);
      EXPECT_GT(tag, previous) << "tags out of order";
      previous = tag;
      Entry entry{u16(at + 2), u32(at + 4), {}};
      if (entry.type == 0 || entry.type >= std::size(kTypeBytes)) {
        ADD_FAILURE() << "type " << entry.type << " of tag " << tag;
        // A faulty entry is left out of the map, and reading goes on with the next.
        continue;
      }
      uint64_t size = uint64_t{kTypeBytes[entry.type]} * entry.count;
      // Values of up to four bytes stand in the entry itself. One SHORT (2 bytes) is inline, while
      // the three SHORTs of an RGB picture's BitsPerSample (6 bytes) lie at an offset.
      uint32_t start = size <= 4 ? at + 8 : u32(at + 8);
      // The 64-bit size is compared first, because the cast could cut it: 0x40000000 LONGs are
      // 2^32 bytes, which would become 0 and pass.
      if (size > bytes_.size() || !inside(start, static_cast<uint32_t>(size))) continue;
      entry.values.assign(bytes_.begin() + start, bytes_.begin() + start + static_cast<long>(size));
      result[tag] = entry;
    }
    // The Exif directory does not count as a second one, as it is reached through its tag and not
    // through this chain.
    EXPECT_EQ(u32(ifd + 2 + 12u * count), 0u) << "a second directory";
    return result;
  }

  // The value of a SHORT or LONG entry with one value per index.
  uint32_t number(const Entry& entry, size_t index = 0) const {
    // Nothing is checked here: the caller makes sure that the entry exists and has more than
    // `index` values.
    const uint8_t* p = entry.values.data();
    if (entry.type == 3) return get(p + 2 * index, 2);
    return get(p + 4 * index, 4);
  }

 private:
  bool inside(uint32_t at, uint32_t size) {
    // Written as a subtraction after the first test, so that `at + size` cannot wrap around.
    bool ok = at <= bytes_.size() && size <= bytes_.size() - at;
    EXPECT_TRUE(ok) << "outside the file: " << at << " + " << size;
    return ok;
  }
  uint32_t get(const uint8_t* p, int n) const {
    uint32_t v = 0;
    // Gathers the value from its most significant byte down. For the little-endian bytes 2A 00, i
    // = 0 takes p[1] shifted by 8 and i = 1 takes p[0], giving 42.
    for (int i = 0; i < n; ++i) v |= uint32_t{p[big_ ? i : n - 1 - i]} << (8 * (n - 1 - i));
    return v;
  }
  uint16_t u16(uint32_t at) const { return static_cast<uint16_t>(get(&bytes_[at], 2)); }
  uint32_t u32(uint32_t at) const { return get(&bytes_[at], 4); }

  const ByteBuffer& bytes_;
  bool big_ = false;
};

// An absent tag arrives as an empty entry, which fails the expectations and returns an empty text
// instead of reading back() of nothing.
std::string ascii(const Entry& entry) {
  EXPECT_EQ(entry.type, 2) << "not ASCII";
  EXPECT_FALSE(entry.values.empty());
  if (entry.values.empty()) return {};
  EXPECT_EQ(entry.values.back(), 0) << "no terminating NUL";
  return {entry.values.begin(), entry.values.end() - 1};
}

constexpr uint16_t kWidth = 256, kLength = 257, kBits = 258, kCompression = 259, kPhotometric = 262,
                   kDocumentName = 269, kDescription = 270, kSamplesPerPixel = 277, kSoftware = 305,
                   kDateTime = 306, kPredictor = 317, kIccProfile = 34675;

TEST(EncodeTiff, StructureForEachKind) {
  struct Kind {
    int32_t channels;
    bool sixteen;
    uint32_t photometric;
  };
  // The photometric values are TIFF's own: 1 for grey with black as zero, 2 for RGB.
  const Kind kinds[] = {{1, false, 1}, {3, false, 2}, {1, true, 1}, {3, true, 2}};
  for (const Kind& kind : kinds) {
    ByteBuffer tiff;
    WriteStatus status = kind.sixteen ? encode_tiff(Picture16(333, 7, kind.channels), {}, tiff)
                                      : encode_tiff(Picture(333, 7, kind.channels), {}, tiff);
    ASSERT_TRUE(status.ok()) << write_status_text(status);
    // An empty detail means that libtiff gave no warning either.
    EXPECT_EQ(status.detail, "");
    TiffReader reader(tiff);
    auto entries = reader.entries();
    for (uint16_t tag : {kWidth, kLength, kBits, kCompression, kPhotometric, kSamplesPerPixel,
                         kPredictor, kIccProfile}) {
      // Stops before the lookups below, where operator[] would add an empty entry for an absent
      // tag and number would read from it.
      ASSERT_TRUE(entries.count(tag)) << tag;
    }
    EXPECT_EQ(reader.number(entries[kWidth]), 333u);
    EXPECT_EQ(reader.number(entries[kLength]), 7u);
    // BitsPerSample has one value per channel; the count is asserted before the loop indexes them.
    ASSERT_EQ(entries[kBits].count, static_cast<uint32_t>(kind.channels));
    for (int c = 0; c < kind.channels; ++c) {
      EXPECT_EQ(reader.number(entries[kBits], c), kind.sixteen ? 16u : 8u);
    }
    EXPECT_EQ(reader.number(entries[kSamplesPerPixel]), static_cast<uint32_t>(kind.channels));
    EXPECT_EQ(reader.number(entries[kPhotometric]), kind.photometric);
    EXPECT_EQ(reader.number(entries[kCompression]), 8u);  // Adobe Deflate
    EXPECT_EQ(reader.number(entries[kPredictor]), 2u);    // horizontal differencing
    std::span<const uint8_t> profile = srgb_profile(kind.channels);
    EXPECT_EQ(entries[kIccProfile].values, std::vector<uint8_t>(profile.begin(), profile.end()));
    // With an empty provenance these tags must be absent, not present with an empty text.
    for (uint16_t tag : {kDocumentName, kDescription, kSoftware, kDateTime}) {
      EXPECT_FALSE(entries.count(tag)) << tag;
    }
  }
}

// The non-ASCII name checks that UTF-8 bytes pass through unchanged, and the one-digit month,
// hour, minute and second check the zero padding.
TEST(EncodeTiff, ProvenanceTags) {
  Provenance provenance{"huecast 1.1",
                        "Bücher.IMG",
                        "huecast -s200 \"Bücher.IMG\"",
                        CreationTime{1996, 2, 29, 3, 4, 5},
                        {}};
  ByteBuffer tiff;
  ASSERT_TRUE(encode_tiff(Picture(3, 2, 3), provenance, tiff).ok());
  TiffReader reader(tiff);
  auto entries = reader.entries();
  EXPECT_EQ(ascii(entries[kSoftware]), "huecast 1.1");
  EXPECT_EQ(ascii(entries[kDocumentName]), "Bücher.IMG");
  EXPECT_EQ(ascii(entries[kDescription]), "huecast -s200 \"Bücher.IMG\"");
  EXPECT_EQ(ascii(entries[kDateTime]), "1996:02:29 03:04:05");
}

TEST(SrgbProfiles, AreIccProfilesOfTheRightColourSpace) {
  // ICC header: size at 0, 'acsp' at 36, data colour space at 16.
  for (int channels : {1, 3}) {
    std::span<const uint8_t> profile = srgb_profile(channels);
    // An ICC header is 128 bytes long, which covers the fixed positions read below.
    ASSERT_GE(profile.size(), 128u);
    // ICC numbers are big-endian on every machine, so the size is put together byte by byte.
    uint32_t size = (uint32_t{profile[0]} << 24) | (uint32_t{profile[1]} << 16) |
                    (uint32_t{profile[2]} << 8) | profile[3];
    EXPECT_EQ(size, profile.size());
    EXPECT_EQ(std::string(profile.begin() + 36, profile.begin() + 40), "acsp");
    EXPECT_EQ(std::string(profile.begin() + 16, profile.begin() + 20),
              channels == 1 ? "GRAY" : "RGB ");
  }
}

}  // namespace

}  // namespace framecast

/*
 * Takes encoded PNG files apart without libpng and checks what is stored in them. A small parser
 * splits the file into chunks, verifying lengths and CRCs on the way, and two helpers look up a
 * chunk by type or gather the text chunks by keyword. The tests then compare header fields, colour
 * tags, texts and inflated sample bytes with literal expected values. One further test covers the
 * wording of the creation time by itself.
 */
#include "formats/png_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "core/buffer.h"
#include "core/bytes.h"

namespace framecast {

namespace {

struct Chunk {
  std::string type;
  std::vector<uint8_t> body;
};

// The chunks of a PNG file, checking the signature, lengths and CRCs.
std::vector<Chunk> chunks_of(const ByteBuffer& png) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<Chunk> chunks;
  if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) {
    ADD_FAILURE() << "no PNG signature";
    return chunks;
  }
  size_t at = 8;
  while (at < png.size()) {
    // A chunk takes at least 12 bytes: length, type and CRC, 4 each. This check also keeps the
    // subtraction below from wrapping.
    if (png.size() - at < 12) {
      ADD_FAILURE() << "truncated chunk at " << at;
      break;
    }
    uint32_t length = get_be32(&png[at]);
    if (png.size() - at - 12 < length) {
      ADD_FAILURE() << "chunk overruns the file at " << at;
      break;
    }
    const uint8_t* type = &png[at + 4];
    // The CRC covers the type and the body but not the length field. For the 13-byte IHDR at
    // offset 8 that is 17 bytes from offset 12, with the CRC at 29 and the next chunk at 33.
    uint32_t crc = static_cast<uint32_t>(crc32(0, type, 4 + length));
    EXPECT_EQ(get_be32(&png[at + 8 + length]), crc) << "CRC at " << at;
    chunks.push_back({std::string(type, type + 4), {type + 4, type + 4 + length}});
    at += 12 + length;
  }
  return chunks;
}

// Returns the first chunk of the type, or null. The pointer leads into `chunks`, so it is good
// only while that vector lives unchanged.
const Chunk* find(const std::vector<Chunk>& chunks, const std::string& type) {
  for (const Chunk& c : chunks) {
    if (c.type == type) return &c;
  }
  return nullptr;
}

// keyword -> (chunk type, text) of the tEXt and iTXt chunks.
std::map<std::string, std::pair<std::string, std::string>> texts_of(
    const std::vector<Chunk>& chunks) {
  // A repeated keyword would overwrite the earlier entry, so the map's size counts distinct
  // keywords.
  std::map<std::string, std::pair<std::string, std::string>> texts;
  for (const Chunk& c : chunks) {
    std::string body(c.body.begin(), c.body.end());
    size_t nul = body.find('\0');
    if (c.type == "tEXt") {
      texts[body.substr(0, nul)] = {c.type, body.substr(nul + 1)};
    } else if (c.type == "iTXt") {
      // keyword NUL, compression flag, method, language NUL, translated keyword NUL, text
      EXPECT_EQ(body[nul + 1], 0) << "compressed iTXt";
      // The flag and method bytes follow the keyword's NUL, so the language starts at nul + 3. For
      // "Title" with both language fields empty, nul is 5, the two terminators are at 8 and 9, and
      // the text starts at 10.
      size_t language_end = body.find('\0', nul + 3);
      size_t translated_end = body.find('\0', language_end + 1);
      texts[body.substr(0, nul)] = {c.type, body.substr(translated_end + 1)};
    }
  }
  return texts;
}

TEST(EncodePng, HeaderForEachKind) {
  struct Kind {
    int32_t channels;
    bool sixteen;
    uint8_t colour_type;
  };
  const Kind kinds[] = {{1, false, 0}, {3, false, 2}, {1, true, 0}, {3, true, 2}};
  for (const Kind& kind : kinds) {
    ByteBuffer png;
    // Unequal sides reveal swapped width and height, and 333 needs more than one byte, so a wrong
    // byte order would show.
    WriteStatus status = kind.sixteen ? encode_png(Picture16(333, 7, kind.channels), {}, png)
                                      : encode_png(Picture(333, 7, kind.channels), {}, png);
    ASSERT_TRUE(status.ok()) << write_status_text(status);
    std::vector<Chunk> chunks = chunks_of(png);
    ASSERT_FALSE(chunks.empty());
    ASSERT_EQ(chunks.front().type, "IHDR");
    const std::vector<uint8_t>& ihdr = chunks.front().body;
    // IHDR holds width and height (4 bytes each), then one byte each for depth, colour type,
    // compression, filter method and interlacing.
    ASSERT_EQ(ihdr.size(), 13u);
    EXPECT_EQ(get_be32(&ihdr[0]), 333u);
    EXPECT_EQ(get_be32(&ihdr[4]), 7u);
    EXPECT_EQ(ihdr[8], kind.sixteen ? 16 : 8);
    EXPECT_EQ(ihdr[9], kind.colour_type);
    EXPECT_EQ(ihdr[12], 0) << "interlaced";
    EXPECT_EQ(chunks.back().type, "IEND");
  }
}

TEST(EncodePng, TaggedSrgbBeforeTheImageData) {
  ByteBuffer png;
  ASSERT_TRUE(encode_png(Picture(2, 2, 1), {}, png).ok());
  std::vector<Chunk> chunks = chunks_of(png);
  std::map<std::string, size_t> first;
  // emplace keeps the index already stored, so a type that occurs several times, as IDAT may,
  // counts from its first chunk.
  for (size_t i = 0; i < chunks.size(); ++i) first.emplace(chunks[i].type, i);
  for (const char* type : {"sRGB", "gAMA", "cHRM"}) {
    ASSERT_TRUE(first.count(type)) << type;
    EXPECT_LT(first[type], first["IDAT"]) << type;
  }
  EXPECT_EQ(find(chunks, "sRGB")->body, std::vector<uint8_t>{0});  // perceptual
  // gAMA stores the gamma times 100000: 1/2.2 becomes 45455.
  EXPECT_EQ(get_be32(find(chunks, "gAMA")->body.data()), 45455u);
  const std::vector<uint8_t>& chrm = find(chunks, "cHRM")->body;
  ASSERT_EQ(chrm.size(), 32u);
  // The x and y of white, red, green and blue, also times 100000: the white point 0.3127, 0.3290
  // comes first.
  const uint32_t srgb[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(get_be32(&chrm[4 * i]), srgb[i]) << i;
}

TEST(EncodePng, TextChunksAndLocalTime) {
  // The byte 0xE9 opens a three-byte UTF-8 sequence, but a plain "." follows it, so the command is
  // not valid UTF-8.
  Provenance provenance{
      "huecast 1.1", "Bücher.IMG", "huecast caf\xe9.IMG", CreationTime{1996, 2, 29, 23, 59, 8}, {}};
  ByteBuffer png;
  ASSERT_TRUE(encode_png(Picture(1, 1, 3), provenance, png).ok());
  std::vector<Chunk> chunks = chunks_of(png);
  auto texts = texts_of(chunks);
  using Entry = std::pair<std::string, std::string>;
  EXPECT_EQ(texts["Software"], (Entry{"tEXt", "huecast 1.1"}));
  EXPECT_EQ(texts["Title"], (Entry{"iTXt", "Bücher.IMG"}));             // UTF-8
  EXPECT_EQ(texts["Comment"], (Entry{"tEXt", "huecast caf\xe9.IMG"}));  // not UTF-8: Latin-1
  // A local time with no zone: no zone claimed, and no tIME, which is UTC.
  EXPECT_EQ(texts["Creation Time"], (Entry{"tEXt", "29 Feb 1996 23:59:08"}));
  EXPECT_EQ(texts["XML:com.adobe.xmp"].first, "iTXt");
  EXPECT_EQ(texts.size(), 5u);
  EXPECT_EQ(find(chunks, "tIME"), nullptr);
  const Chunk* exif = find(chunks, "eXIf");
  ASSERT_NE(exif, nullptr);
  // "II*" and a NUL open a little-endian TIFF header, which is how the EXIF block begins. The
  // explicit length 4 keeps the NUL in the comparison.
  EXPECT_EQ(std::string(exif->body.begin(), exif->body.begin() + 4), std::string("II*\0", 4));
}

TEST(CreationTimeText, DayMonthYearAndTime) {
  struct Case {
    CreationTime time;
    const char* text;
  };
  // The day has no leading zero, while the year is padded to four digits, so 812 becomes "0812".
  const Case cases[] = {{{1904, 1, 1, 0, 0, 1}, "1 Jan 1904 00:00:01"},
                        {{2040, 2, 6, 6, 28, 15}, "6 Feb 2040 06:28:15"},
                        {{1999, 12, 31, 23, 59, 59}, "31 Dec 1999 23:59:59"},
                        {{812, 7, 9, 1, 2, 3}, "9 Jul 0812 01:02:03"}};
  for (const Case& c : cases) EXPECT_EQ(creation_time_text(c.time), c.text);
}

TEST(EncodePng, EmptyTextsAndUnknownTimeAreLeftOut) {
  ByteBuffer png;
  ASSERT_TRUE(encode_png(Picture(1, 1, 1), {"huecast 1.1", "", "", {}, {}}, png).ok());
  std::vector<Chunk> chunks = chunks_of(png);
  auto texts = texts_of(chunks);
  // What remains is the software text and the XMP packet, which is written even when the other
  // texts are empty.
  EXPECT_EQ(texts.size(), 2u);
  EXPECT_TRUE(texts.count("Software"));
  EXPECT_TRUE(texts.count("XML:com.adobe.xmp"));
  EXPECT_EQ(find(chunks, "tIME"), nullptr);
}

// A one-row picture's filtered row (None, or Up over a row of zeros) is its
// samples unchanged after the filter byte: the inflated data shows the
// stored byte order.
TEST(EncodePng, SixteenBitSamplesBigEndian) {
  Picture16 picture(2, 1, 3);
  // Apart from 0x0000, each sample has two different bytes, so a missing swap would change the
  // row.
  picture.samples = {0x0102, 0x0304, 0xFFFE, 0x0000, 0x8001, 0x00FF};
  ByteBuffer png;
  ASSERT_TRUE(encode_png(picture, {}, png).ok());
  std::vector<uint8_t> compressed;
  for (const Chunk& c : chunks_of(png)) {
    // The IDAT bodies together form one zlib stream, so they are joined before inflating.
    if (c.type == "IDAT") compressed.insert(compressed.end(), c.body.begin(), c.body.end());
  }
  // One filter byte and 6 samples of 2 bytes make 13; the 16 spare bytes let a row that is too
  // long inflate and fail the comparison instead.
  std::vector<uint8_t> row(1 + 12 + 16);
  uLongf size = row.size();
  ASSERT_EQ(uncompress(row.data(), &size, compressed.data(), compressed.size()), Z_OK);
  row.resize(size);
  ASSERT_FALSE(row.empty());
  EXPECT_TRUE(row[0] == 0 || row[0] == 2) << "filter " << int{row[0]};  // None or Up
  // Either filter gives the same sample bytes here, so the filter byte is set to 0 and one
  // expected row serves both.
  row[0] = 0;
  EXPECT_EQ(row, (std::vector<uint8_t>{0, 0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE, 0x00, 0x00, 0x80,
                                       0x01, 0x00, 0xFF}));
}

}  // namespace

}  // namespace framecast

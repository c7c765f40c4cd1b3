#include "core/names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace framecast {
namespace {

TEST(FrameKindFromName, ExtensionDecidesInAnyCase) {
  const std::pair<const char*, std::optional<FrameKind>> cases[] = {
      {"frame.img", FrameKind::img},
      {"FRAME.Img", FrameKind::img},
      {"a.IMG", FrameKind::img},
      {".IMG", FrameKind::img},
      {"frame.nvr", FrameKind::nvr},
      {"x.NvR", FrameKind::nvr},
      {"frame.raw", std::nullopt},
      {"frame.IMG.bak", std::nullopt},
      {"img", std::nullopt},
      {"", std::nullopt},
      {"IMG", std::nullopt},
      {"frameIMG", std::nullopt},
      // Only the letters a to z fold: other characters must match exactly.
      {"frame,img", std::nullopt},
      {"frame.\xC9MG", std::nullopt},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(frame_kind_from_name(name), kind) << name;
}

TEST(DeriveOutputName, ReplacesTheLastFourCharacters) {
  EXPECT_EQ(derive_output_name("frame.img", ".BMP"), "frame.BMP");
  EXPECT_EQ(derive_output_name("FRAME.Img", ".BMP"), "FRAME.BMP");
  EXPECT_EQ(derive_output_name(".IMG", ".NVR"), ".NVR");
  std::string long_name(4000, 'a');
  long_name += ".nvr";
  EXPECT_EQ(derive_output_name(long_name, ".BMP"), std::string(4000, 'a') + ".BMP");
}

TEST(EqualIgnoringCase, OnlyAsciiLettersFold) {
  EXPECT_TRUE(equal_ignoring_case("frame.nvr", "frame.NVR"));
  EXPECT_FALSE(equal_ignoring_case("frame.nvr", "frame.nvr2"));
  EXPECT_FALSE(equal_ignoring_case("a[", "A{"));  // '[' and '{' differ by 32 but are not letters
}

TEST(NameForKind, Table) {
  struct Row {
    const char* name;
    FrameKind kind;
    const char* expected;
  };
  const Row rows[] = {
      {"x.img", FrameKind::nvr, "x.nvr"},
      {"X.IMG", FrameKind::nvr, "X.NVR"},
      {"x.Img", FrameKind::nvr, "x.NVR"},
      {"a.nvr", FrameKind::img, "a.img"},
      {"frame.raw", FrameKind::img, "frame.img"},
      {"FRAME.RAW", FrameKind::img, "FRAME.IMG"},
      {"frame.IMG.bak", FrameKind::img, "frame.IMG"},
      {"frame.IMG.bak", FrameKind::nvr, "frame.IMG.nvr"},
      {"frame", FrameKind::nvr, "frame.nvr"},
      {"old.d/frame", FrameKind::img, "old.d/frame.img"},
      {".hidden", FrameKind::img, ".hidden.img"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(name_for_kind(row.name, row.kind), row.expected) << row.name;
    EXPECT_EQ(frame_kind_from_name(name_for_kind(row.name, row.kind)), row.kind) << row.name;
  }
}

TEST(ShellWord, Table) {
  EXPECT_EQ(shell_word("frame.img"), "frame.img");
  EXPECT_EQ(shell_word("dir/a_b-1+2,3:4@5%6=7.img"), "dir/a_b-1+2,3:4@5%6=7.img");
  EXPECT_EQ(shell_word("my frame.img"), "'my frame.img'");
  EXPECT_EQ(shell_word("it's.img"), "'it'\\''s.img'");
  EXPECT_EQ(shell_word("$HOME*.img"), "'$HOME*.img'");
  EXPECT_EQ(shell_word("-x.img"), "./-x.img");
  EXPECT_EQ(shell_word("-my x.img"), "'./-my x.img'");
  EXPECT_EQ(shell_word(""), "''");
  // Control characters: $'...' with escapes, quotes and backslashes escaped.
  EXPECT_EQ(shell_word("a\nb.img"), "$'a\\nb.img'");
  EXPECT_EQ(shell_word("\033[2J\t\x7f.img"), "$'\\033[2J\\t\\177.img'");
  EXPECT_EQ(shell_word("it's\\\n"), "$'it\\'s\\\\\\n'");
  EXPECT_EQ(shell_word("-\x01.img"), "$'./-\\001.img'");
}

// The escapes a reader of the report takes back: the inverse of
// display_name() as documented, written independently of it.
std::string undisplay(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] != '\\') {
      out += text[i];
    } else if (next == '\\') {
      out += '\\';
      ++i;
    } else if (next == 'n' || next == 't') {
      out += next == 'n' ? '\n' : '\t';
      ++i;
    } else if (next >= '0' && next <= '7') {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += '\\';
    }
  }
  return out;
}

TEST(DisplayName, Table) {
  struct Row {
    const char* name;
    const char* shown;
  };
  const Row rows[] = {
      {"frame.img", "frame.img"},
      {"my frame's.img", "my frame's.img"},
      {"a\nb.img", "a\\nb.img"},
      {"tab\there.img", "tab\\there.img"},
      {"\033[31mred\033[0m.nvr", "\\033[31mred\\033[0m.nvr"},
      {"\x01\x1f\x7f", "\\001\\037\\177"},
      // A backslash stays single unless an escape could start after it.
      {"C:\\frames\\x.img", "C:\\frames\\x.img"},
      {"lit\\n.img", "lit\\\\n.img"},
      {"lit\\t\\0\\7\\8", "lit\\\\t\\\\0\\\\7\\8"},
      {"two\\\\", "two\\\\\\"},
      {"end\\", "end\\"},
      {"before\\\n", "before\\\\\\n"},
      // Bytes above 127 (UTF-8) are no control characters.
      {"caf\xc3\xa9.img", "caf\xc3\xa9.img"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(display_name(row.name), row.shown) << row.name;
    EXPECT_EQ(undisplay(row.shown), row.name) << row.name;
  }
}

// Names made of the characters that could make the form ambiguous all come
// back whole, and none of their control characters is printed.
TEST(DisplayName, EveryNameComesBack) {
  const std::string alphabet = std::string("\\nt07 8'x\n\t\033\x7f\x01", 14);
  std::minstd_rand random(7);
  std::vector<uint8_t> noise(40000);
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random() >> 8);
  for (size_t start = 0; start + 8 <= noise.size(); start += 8) {
    std::string name;
    for (size_t i = start; i < start + 1 + noise[start] % 8; ++i) {
      name += alphabet[noise[i] % alphabet.size()];
    }
    std::string shown = display_name(name);
    for (unsigned char c : shown) ASSERT_TRUE(c >= 0x20 && c != 0x7F) << shown;
    ASSERT_EQ(undisplay(shown), name) << shown;
  }
}

TEST(OutputNameFor, DerivedOrAppended) {
  EXPECT_EQ(output_name_for("in/frame.img", ".BMP"), "in/frame.BMP");
  EXPECT_EQ(output_name_for("frame.NvR", ".PNG"), "frame.PNG");
  EXPECT_EQ(output_name_for("frame.dat", ".BMP"), "frame.dat.BMP");
  EXPECT_EQ(output_name_for("frame", ".NVR"), "frame.NVR");
  EXPECT_EQ(output_name_for("frame.img.bak", ".TIF"), "frame.img.bak.TIF");
}

TEST(FrameKindNamed, OnlyTheTwoValues) {
  EXPECT_EQ(frame_kind_named("img"), FrameKind::img);
  EXPECT_EQ(frame_kind_named("nvr"), FrameKind::nvr);
  for (const char* other : {"", "IMG", "Nvr", "bmp", "img ", "imgx"}) {
    EXPECT_EQ(frame_kind_named(other), std::nullopt) << other;
  }
  for (FrameKind kind : {FrameKind::img, FrameKind::nvr}) {
    EXPECT_EQ(frame_kind_named(frame_kind_value(kind)), kind);
  }
}

}  // namespace
}  // namespace framecast

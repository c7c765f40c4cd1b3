#include "core/names.h"

#include <gtest/gtest.h>

#include <string>

namespace framecast {
namespace {

struct WordRow {
  std::string name;
  std::string word;
};

// The recorded command line's words: POSIX single quotes, nothing else; the
// bytes inside the quotes are the name's own, control bytes included.
TEST(ShellWord, PosixQuotingWithRawBytes) {
  const WordRow rows[] = {
      {"frame.img", "frame.img"},
      {"$(touch PWNED).img", "'$(touch PWNED).img'"},
      {"`id`;x|y&z>w<v", "'`id`;x|y&z>w<v'"},
      {"my frame.img", "'my frame.img'"},
      {"it's.img", "'it'\\''s.img'"},
      {"''", "''\\'''\\'''"},
      {"back\\slash\"dq", "'back\\slash\"dq'"},
      {"*?[a]~#!{}", "'*?[a]~#!{}'"},
      {"-x.img", "./-x.img"},
      {"-", "./-"},
      {"-a b", "'./-a b'"},
      {"", "''"},
      {"a\nb\tc\rd\x1b[2J\x7f", "'a\nb\tc\rd\x1b[2J\x7f'"},
      {"C1 \xc2\x85 raw \x9b bad \xff", "'C1 \xc2\x85 raw \x9b bad \xff'"},
      {"caf\xc3\xa9.img", "'caf\xc3\xa9.img'"},
  };
  for (const WordRow& row : rows) {
    EXPECT_EQ(shell_word(row.name), row.word) << row.name;
    EXPECT_EQ(shell_word(row.word).find("$'"), std::string::npos) << row.name;
  }
  // Options and values go through the quoting alone: no "./".
  EXPECT_EQ(shell_quoted("--format=png"), "--format=png");
  EXPECT_EQ(shell_quoted("-G1e999"), "-G1e999");
}

// The advice that a message shows: POSIX words where the name shows as it
// is, $'...' with the display's escapes where it does not; cmd.exe's double
// quotes on Windows.
TEST(AdviceWord, PosixAndCmd) {
  struct Row {
    std::string name;
    std::string posix;
    std::string cmd;
  };
  const Row rows[] = {
      {"frame.img", "frame.img", "frame.img"},
      {"my frame.img", "'my frame.img'", "\"my frame.img\""},
      {"it's.img", "'it'\\''s.img'", "\"it's.img\""},
      {"a&b(1).img", "'a&b(1).img'", "\"a&b(1).img\""},
      {"x^y,z;w=v.img", "'x^y,z;w=v.img'", "\"x^y,z;w=v.img\""},
      {"dir\\x.img", "'dir\\x.img'", "dir\\x.img"},
      {"-x.img", "./-x.img", ".\\-x.img"},
      {"-x y.img", "'./-x y.img'", "\".\\-x y.img\""},
      {"caf\xc3\xa9.img", "'caf\xc3\xa9.img'", "caf\xc3\xa9.img"},
      {"a\nb.img", "$'a\\nb.img'", "\"a\\nb.img\""},
      {"\x1b]0;t\x07.img", "$'\\033]0;t\\007.img'", "\"\\033]0;t\\007.img\""},
      {"c1\xc2\x9b.img", "$'c1\\302\\233.img'", "\"c1\\302\\233.img\""},
      {"raw\x9b\xe9.img", "$'raw\\233\\351.img'", "\"raw\\233\\351.img\""},
      {"it's\\\x01", "$'it\\'s\\\\\\001'", "\"it's\\\\\\001\""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(advice_word(row.name, ShellSyntax::posix), row.posix) << row.name;
    EXPECT_EQ(advice_word(row.name, ShellSyntax::cmd), row.cmd) << row.name;
  }
}

// One rule for names in every message: C0, DEL and C1 controls and bytes
// that are not UTF-8 escaped byte by byte; every other name as it is.
TEST(DisplayName, ControlsAndBytesThatAreNotUtf8) {
  const WordRow rows[] = {
      // Shown as they are, as always.
      {"frame.img", "frame.img"},
      {"my frame's.img", "my frame's.img"},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xb7.img",
       "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\xb7.img"},
      {"nbsp\xc2\xa0 last\xf4\x8f\xbf\xbf", "nbsp\xc2\xa0 last\xf4\x8f\xbf\xbf"},
      {"C:\\frames\\x.img", "C:\\frames\\x.img"},
      // C0 and DEL, as before.
      {"a\nb\tc\x1b[2J\x7f", "a\\nb\\tc\\033[2J\\177"},
      // C1 controls, U+0080 and U+009F at the ends, CSI and NEL between.
      {"\xc2\x80\xc2\x9f\xc2\x9b\xc2\x85", "\\302\\200\\302\\237\\302\\233\\302\\205"},
      // Raw bytes 0x80 to 0x9F and others that are not UTF-8: a lone
      // continuation byte, Latin-1, a cut sequence, an overlong form, a
      // surrogate, beyond U+10FFFF.
      {"\x80x\x9b[2J", "\\200x\\233[2J"},
      {"caf\xe9.img", "caf\\351.img"},
      {"cut\xe6\x97", "cut\\346\\227"},
      {"over\xc0\xaf", "over\\300\\257"},
      {"sur\xed\xa0\x80", "sur\\355\\240\\200"},
      {"big\xf4\x90\x80\x80", "big\\364\\220\\200\\200"},
      // A backslash before an escape reads as itself.
      {"lit\\\xc2\x85", "lit\\\\\\302\\205"},
      {"lit\\\xe9", "lit\\\\\\351"},
      {"lit\\\xc3\xa9", "lit\\\xc3\xa9"},
  };
  for (const WordRow& row : rows) EXPECT_EQ(display_name(row.name), row.word) << row.name;
}

}  // namespace
}  // namespace framecast

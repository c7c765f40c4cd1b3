/*
 * Checks the number readers, the option parser and the file name rules through tables of inputs
 * and expected results. The parser tests pass in callbacks that write down each option they
 * accept, so both the returned index and the order of the calls can be compared. The last test
 * goes through read_command_line, where the kind of a frame and the file names have to agree.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "shell/frame_job.h"

namespace framecast {

namespace {

TEST(ParseInt16, ReadsLikeTheProgramsDo) {
  // The large values follow from keeping the low 16 bits: 70000 - 65536 = 4464, and 65535 has all
  // 16 bits set, which is -1. 10^23 is a multiple of 2^16 and so gives 0; the number one below it
  // gives -1.
  const std::pair<const char*, int16_t> cases[] = {
      {"", 0},
      {"40", 40},
      {"-20", -20},
      {"+5", 5},
      {"12abc", 12},
      {"abc", 0},
      {"  \t7", 7},
      {"- 3", 0},
      {"70000", 4464},
      {"-70000", -4464},
      {"32768", -32768},
      {"65535", -1},
      // 32-bit wrap-around of the digits, then the low 16 bits.
      {"4294967297", 1},
      {"99999999999999999999999", -1},
      {"100000000000000000000000", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_int16(text), value) << '"' << text << '"';
  std::string many(5000, '9');
  (void)parse_int16(many.c_str());  // any number of digits is safe
}

TEST(ParseDecimalDouble, OnlyPlainDecimalNotation) {
  // "inf", "nan" and "0x2" are texts that strtod alone would read as numbers; here they give 0,
  // the last because reading stops at the x. "1e" and "1e+" keep the 1 and drop the unfinished
  // exponent.
  const std::pair<const char*, double> cases[] = {
      {"0.45", 0.45}, {"2", 2.0},   {"-.5", -0.5}, {"+1e2", 100.0}, {"1.5e-1x", 0.15},
      {"1e", 1.0},    {"1e+", 1.0}, {"", 0.0},     {".", 0.0},      {"inf", 0.0},
      {"nan", 0.0},   {"0x2", 0.0}, {" 3", 3.0},   {"-", 0.0},      {"5.", 5.0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_decimal_double(text), value) << text;
  EXPECT_TRUE(std::isinf(parse_decimal_double("1e999")));
  // Overflow keeps its sign, so this is the negative infinity.
  EXPECT_LT(parse_decimal_double("-1e999"), 0.0);
}

// Runs parse_options over `args` and records what it applied.
struct Parsed {
  // The index of the first file name, or one of the negative results such as kUsageError.
  int first;
  std::string applied;
};
Parsed parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  argv.reserve(args.size());
  // The pointers lead into the strings of `args`, which must not be resized or changed while argv
  // is in use. No null pointer ends argv; parse_options goes by argc.
  for (std::string& a : args) argv.push_back(a.data());
  Parsed parsed{0, ""};
  parsed.first = parse_options(static_cast<int>(argv.size()), argv.data(),
                               [&](char letter, const char* value) {
                                 // Refusing a letter ends the parsing, but what was applied before
                                 // it stays in `applied`.
                                 if (letter != 'v' && letter != 'B') return false;
                                 parsed.applied += std::string(1, letter) + "=" + value + ";";
                                 return true;
                               });
  return parsed;
}

TEST(ParseOptions, StopsAtFirstNameOrUnknownLetter) {
  // Index 3 is "f.img"; the "-v" behind it is no longer read as an option.
  EXPECT_EQ(parse({"p", "-vx", "-B12", "f.img", "-v"}).first, 3);
  EXPECT_EQ(parse({"p", "-vx", "-B12", "f.img", "-v"}).applied, "v=x;B=12;");
  EXPECT_EQ(parse({"p", "-B1", "-x", "-v"}).first, -1);
  EXPECT_EQ(parse({"p", "-B1", "-x", "-v"}).applied, "B=1;");
  // A lone "-" reaches the callback as the letter '\0' with an empty value, and is refused like
  // any unknown letter.
  EXPECT_EQ(parse({"p", "-"}).first, -1);
  // Without arguments the result equals argc, which file_count_ok later turns down as no names at
  // all.
  EXPECT_EQ(parse({"p"}).first, 1);
  EXPECT_EQ(parse({"p", "-v"}).first, 2);
}

// Long options come among the letters: their names and values, "--help"
// and "--version" ending the parsing, and a lone "--" that is the letter "-".
TEST(ParseOptions, LongOptions) {
  struct Case {
    std::vector<std::string> args;
    int first;
    std::string applied;
  };
  // "--empty=" passes an empty value and "--plain" a null one, which the callback records as
  // "empty=;" and "plain;". "--a=b=c" is split at the first "=" only. "--bad" is never looked at,
  // because "--help" returns first.
  const Case cases[] = {
      {{"p", "--format=png", "-v", "f.img"}, 3, "format=png;v;"},
      {{"p", "--plain", "f.img"}, 2, "plain;"},
      {{"p", "--empty=", "f.img"}, 2, "empty=;"},
      {{"p", "--a=b=c", "f.img"}, 2, "a=b=c;"},
      {{"p", "--unknown", "f.img"}, kUsageError, ""},
      {{"p", "-v", "--help", "--bad"}, kHelpAsked, "v;"},
      {{"p", "--version", "f.img"}, kVersionAsked, ""},
      {{"p", "--", "f.img"}, kUsageError, ""},
  };
  for (const Case& c : cases) {
    // The table is const and argv needs writable characters, so each case works on a copy.
    std::vector<std::string> storage = c.args;
    std::vector<char*> argv;
    argv.reserve(storage.size());
    for (std::string& arg : storage) argv.push_back(arg.data());
    std::string applied;
    auto letter = [&](char l, const char*) {
      if (l != 'v') return false;
      applied += "v;";
      return true;
    };
    auto long_option = [&](const std::string& name, const char* value) {
      if (name == "unknown") return false;
      applied += name + (value ? std::string("=") + value : std::string()) + ";";
      return true;
    };
    const int first =
        parse_options(static_cast<int>(argv.size()), argv.data(), letter, long_option);
    EXPECT_EQ(first, c.first) << c.args[1];
    EXPECT_EQ(applied, c.applied) << c.args[1];
  }
}

TEST(FileCount, OneOrTwoNames) {
  EXPECT_FALSE(file_count_ok(1, 1));
  EXPECT_TRUE(file_count_ok(2, 1));
  EXPECT_TRUE(file_count_ok(3, 1));
  EXPECT_FALSE(file_count_ok(4, 1));
  // -1 is kUsageError: a result of parse_options can be passed straight in and is refused.
  EXPECT_FALSE(file_count_ok(3, -1));
}

TEST(ReadCommandLine, KindOption) {
  // `kind` is what --kind must have set: empty without that option, even where the name a.img is
  // accepted, and kept when the command line is refused for another reason.
  struct Case {
    std::vector<std::string> args;
    int result;
    std::optional<FrameKind> kind;
  };
  // a.dat alone is refused with or without --kind=img, but passes once an output name follows.
  // With --output-dir, the second name b passes only under --kind=img.
  const Case cases[] = {
      {{"a.img"}, kCommandLineRead, std::nullopt},
      {{"a.dat"}, kUsageError, std::nullopt},
      {{"--kind=nvr", "a.img"}, kCommandLineRead, FrameKind::nvr},
      {{"--kind=img", "a.dat", "out.bmp"}, kCommandLineRead, FrameKind::img},
      {{"--kind=img", "/dev/stdin", "-"}, kCommandLineRead, FrameKind::img},
      {{"--kind=img", "a.dat"}, kUsageError, FrameKind::img},  // no name derived from it
      {{"--kind=img", "--output-dir=d", "a.dat", "b"}, kCommandLineRead, FrameKind::img},
      {{"--output-dir=d", "a.img", "b"}, kUsageError, std::nullopt},
      {{"--kind=raw", "a.img"}, kUsageError, std::nullopt},
      {{"--kind", "a.img"}, kUsageError, std::nullopt},
      {{"--kind=img", "-", "out.bmp"}, kUsageError, FrameKind::img},
  };
  for (const Case& c : cases) {
    // Parsing starts at argv[1], so a program name has to fill the first place.
    std::vector<std::string> words = {"prog"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv(words.size());
    for (size_t i = 0; i < words.size(); ++i) argv[i] = words[i].data();
    FileNames names;
    // The callback refuses every letter, leaving the long options as the only ones these cases can
    // use.
    const int result = read_command_line(
        static_cast<int>(argv.size()), argv.data(), [](char, const char*) { return false; }, names);
    EXPECT_EQ(result, c.result) << c.args.back();
    EXPECT_EQ(names.kind, c.kind) << c.args.back();
  }
}

}  // namespace

}  // namespace framecast

/*
 * Checks ParseArgs against a three-option rule table: options and operands may interleave, "--"
 * ends option parsing, bad words throw UsageError, numbers are checked only when IntValue reads
 * them, and ExpectOperands bounds the operand count.
 */
#include "command_line.h"

#include <gtest/gtest.h>

namespace sealtool {
namespace {

// user and width take a value (a bare --user throws); force takes none (--force=yes throws).
const std::vector<OptionRule> kRules = {{"user", true}, {"force", false}, {"width", true}};

TEST(CommandLineTest, OptionsAndOperandsInAnyOrder) {
  ParsedArgs args = ParseArgs(
      {"out.sign", "--user", "Li Lei", "--force", "--width=64", "-", "--", "--not-an-option"},
      kRules);
  // A lone "-" stays an operand, and a word after "--" is an operand even when it looks like an
  // option.
  EXPECT_EQ(args.operands, (std::vector<std::string>{"out.sign", "-", "--not-an-option"}));
  EXPECT_EQ(args.Value("user"), "Li Lei");
  EXPECT_TRUE(args.Has("force"));
  EXPECT_EQ(args.IntValue("width", 0), 64);
  EXPECT_EQ(args.IntValue("height", 7), 7);
  EXPECT_FALSE(args.Has("help"));
}

TEST(CommandLineTest, UsageErrors) {
  const std::vector<std::vector<std::string>> wrong = {
      {"--unknown"}, {"-x"}, {"--user"}, {"--force=yes"}, {"--help=1"},
  };
  for (const auto& words : wrong) {
    SCOPED_TRACE(words[0]);
    EXPECT_THROW(ParseArgs(words, kRules), UsageError);
  }
  // Each of these parses, since width accepts any text; only IntValue rejects it.
  for (const char* number : {"", "12x", "99999999999", "0x10"}) {
    SCOPED_TRACE(number);
    ParsedArgs args = ParseArgs({"--width", number}, kRules);
    EXPECT_THROW(args.IntValue("width", 0), UsageError);
  }
  // The most negative 32-bit value is accepted.
  ParsedArgs args = ParseArgs({"--width", "-2147483648"}, kRules);
  EXPECT_EQ(args.IntValue("width", 0), INT32_MIN);
}

TEST(CommandLineTest, OperandCounts) {
  ParsedArgs args = ParseArgs({"a", "b"}, kRules);
  EXPECT_NO_THROW(ExpectOperands(args, 2, 2));
  EXPECT_THROW(ExpectOperands(args, 3, 3), UsageError);
  EXPECT_THROW(ExpectOperands(args, 0, 1), UsageError);
}

}  // namespace
}  // namespace sealtool

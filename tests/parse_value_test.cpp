// parseValue against strtod, bit for bit: every token must give exactly the
// double that strtod gives on the token alone, whichever path it takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include <hypervolume/read.h>

#include "test_fronts.h"

namespace hypervolume {
namespace {

using namespace std::literals;
using testing::bits;
using testing::hex;

double strtodOf(const std::string& token) { return std::strtod(token.c_str(), nullptr); }

// Checks one token; the message shows the token and both values in full.
void expectAsStrtod(const std::string& token) {
  const double expected = strtodOf(token);
  const double got = parseValue(token);
  EXPECT_EQ(bits(got), bits(expected)) << "token \"" << token << "\": got " << hex(got) << ", strtod gives "
                                       << hex(expected);
}

TEST(ReadParseValue, AwkwardTokensAsStrtod) {
  const std::string longMantissa = "1" + std::string(399, '7') + "." + std::string(400, '3');  // 800 digits
  const std::string longZeros = "0." + std::string(400, '0') + "1";
  const std::string longHalfway = "2.2250738585072011" + std::string(700, '0') + "1e-308";
  const std::string tokens[] = {
      // plain decimals, the fast path
      "0", "1", "-0", "+0", "0.5", ".5", "5.", "-.5", "+.5", "1e3", "1E3", "1e+3", "1e-3", "-2.5",
      "0.123456789012345678", "123456789012345678901234567890", "9007199254740993", "1.7976931348623157e308",
      "1.7976931348623159e308", "0.1e1", "00012", "1e0001",
      // hexadecimal
      "0x10", "0x1p-1074", "0X.8p1", "0x", "0x1.fffffffffffffp1023", "-0x1p3", "0x1p", "0xg",
      // infinities and NaN
      "inf", "-INF", "infinity", "infinit", "Infinity", "nan", "NaN", "nan(123)", "-nan", "nan(", "in",
      // signs
      "+1", "-1", "+-1", "--1", "-+1", "++1", "+", "-", "-.e1", ".", "+.", "-.", "e5", ".e5",
      // exponents out of range
      "1e400", "-1e400", "1e-400", "-1e-400", "1e99999999999999999999", "1e-99999999999999999999",
      "0e99999999999999999999", "0.0000e-99999999999999999999", "1e2147483648", "1e-2147483649",
      // subnormals and the edge of the normal range
      "4.9e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "2.2250738585072011e-308",
      "2.2250738585072014e-308", "5e-324", "-4.9e-324", "1e-320",
      // many digits
      longMantissa, longZeros, longHalfway, "-" + longMantissa,
      // trailing characters
      "1.5abc", "1e", "1e+", "1e-", "1.2.3", "12,5", "1_000", "0x1g", "1e5x", "1..2", "1ee5", "1e+-5",
      "5-", "1,5", "abc", "",
      // leading characters strtod skips as blank space itself
      "\v5", "\f5", "\v", "\f", "\v\f-1.5", "\v0x10", "\r7",
      // bytes that are no part of any number
      "\x80" "1", "1\xff", "\x7f",
  };
  for (const std::string& token : tokens) expectAsStrtod(token);
}

// A token is a view into a longer line: strtod must not read past its end.
TEST(ReadParseValue, StopsAtTheEndOfTheView) {
  // line                     token length   value
  const struct {
    std::string_view line;
    std::size_t length;
    double value;
  } cases[] = {
      {"\v5",                  1,             0.0},
      {"\f 5",                 1,             0.0},
      {"1e5",                  2,             1.0},
      {"123",                  2,             12.0},
      {"0x1p3",                3,             1.0},
      {"infinity",             3,             HUGE_VAL},
      {"1e99999",              3,             1e9},
      {"12\0" "3"sv,           4,             12.0},
  };
  for (const auto& c : cases) {
    const double got = parseValue(c.line.substr(0, c.length));
    EXPECT_EQ(bits(got), bits(c.value)) << "first " << c.length << " characters of \"" << c.line << "\": got "
                                        << hex(got) << ", want " << hex(c.value);
  }
}

// Random decimal strings, most of them plain and so on the fast path, some
// with a flaw that must send them to strtod.
TEST(ReadParseValue, RandomDecimalsAsStrtod) {
  std::mt19937_64 random(20240607);
  const auto below = [&](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
  const auto digits = [&](std::string& s, int count) {
    for (int i = 0; i < count; ++i) s += static_cast<char>('0' + below(10));
  };
  const char flaws[] = "+-.eEx ,";
  char printed[64];
  for (int round = 0; round < 300000; ++round) {
    std::string token;
    if (round % 4 == 0) {
      // The shortest and longer round trips of a random double: near halfway
      // points, subnormals and the extremes of the range.
      double value = 0.0;
      do {
        const std::uint64_t b = random();
        std::memcpy(&value, &b, sizeof value);
      } while (value != value || value - value != 0.0);
      std::snprintf(printed, sizeof printed, "%.*e", 15 + below(10), value);
      token = printed;
    } else {
      const int sign = below(4);
      if (sign == 1) token += '-';
      if (sign == 2) token += '+';
      digits(token, below(22));
      if (below(3) != 0) {
        token += '.';
        digits(token, below(22));
      }
      if (below(2) != 0) {
        token += below(2) != 0 ? 'e' : 'E';
        const int exponentSign = below(3);
        if (exponentSign == 1) token += '-';
        if (exponentSign == 2) token += '+';
        token += std::to_string(below(2) != 0 ? below(30) : below(700));
      }
    }
    if (below(16) == 0) token.insert(static_cast<std::size_t>(below(static_cast<int>(token.size()) + 1)), 1,
                                     flaws[below(static_cast<int>(sizeof flaws) - 1)]);
    const double expected = strtodOf(token);
    const double got = parseValue(token);
    ASSERT_EQ(bits(got), bits(expected)) << "token \"" << token << "\": got " << hex(got) << ", strtod gives "
                                         << hex(expected);
  }
}

}  // namespace
}  // namespace hypervolume

#include "core/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace framecast {
namespace {

// Every text reads back as its value; the shortest one has no digit to spare.
TEST(DecimalText, ReadsBackAndTheShortestIsShort) {
  struct Case {
    double value;
    const char* shortest;
  };
  const Case cases[] = {{0.5, "0.5"},
                        {0.45, "0.45"},
                        {1.0, "1"},
                        {2.2, "2.2"},
                        {0.1 + 0.2, "0.30000000000000004"},
                        {1e-5, "1e-05"},
                        {-3.75, "-3.75"},
                        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
                        {std::numeric_limits<double>::denorm_min(), "5e-324"},
                        {std::numeric_limits<double>::infinity(), "1e999"}};
  for (const Case& c : cases) {
    EXPECT_EQ(shortest_decimal_text(c.value), c.shortest) << c.shortest;
    for (const std::string& text : {decimal_text(c.value), shortest_decimal_text(c.value)}) {
      EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << text;
    }
  }
}

}  // namespace
}  // namespace framecast

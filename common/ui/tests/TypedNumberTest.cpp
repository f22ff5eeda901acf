// The reading of typed fields: one whole finite number of the field's kind
// or nothing, whatever the desktop's locale.
#include <gtest/gtest.h>

#include <QLocale>
#include <optional>

#include "TypedNumber.h"

namespace {

struct Case {
  const char* text;
  std::optional<double> decimal;    // the decimal read, none when refused
  std::optional<int64_t> integer;   // the 64-bit integer read
  std::optional<int> int32;         // the 32-bit field read
  std::optional<uint32_t> uint32;   // the unsigned 32-bit field read
};

const Case kCases[] = {
    {"", {}, {}, {}, {}},
    {"   ", {}, {}, {}, {}},
    {"abc", {}, {}, {}, {}},
    {"12abc", {}, {}, {}, {}},
    {"12 3", {}, {}, {}, {}},
    {"nan", {}, {}, {}, {}},
    {"NaN", {}, {}, {}, {}},
    {"inf", {}, {}, {}, {}},
    {"-inf", {}, {}, {}, {}},
    {"infinity", {}, {}, {}, {}},
    {"1e309", {}, {}, {}, {}},
    {"-1e309", {}, {}, {}, {}},
    {"1,5", {}, {}, {}, {}},
    {"0x10", {}, {}, {}, {}},
    {"--1", {}, {}, {}, {}},
    {"1.2.3", {}, {}, {}, {}},
    {"12", 12, 12, 12, 12},
    {" 12 ", 12, 12, 12, 12},
    {"+7", 7, 7, 7, 7},
    {"-5", -5, -5, -5, {}},
    {"2.5", 2.5, {}, {}, {}},
    {"-1e3", -1000, {}, {}, {}},
    {".5", 0.5, {}, {}, {}},
    {"2147483647", 2147483647.0, 2147483647, 2147483647, 2147483647u},
    {"2147483648", 2147483648.0, 2147483648LL, {}, 2147483648u},
    {"-2147483649", -2147483649.0, -2147483649LL, {}, {}},
    {"4294967295", 4294967295.0, 4294967295LL, {}, 4294967295u},
    {"4294967296", 4294967296.0, 4294967296LL, {}, {}},
    {"99999999999999999999", 1e20, {}, {}, {}},
};

class TypedNumberTest : public ::testing::TestWithParam<QLocale::Language> {};

TEST_P(TypedNumberTest, EachKindTakesOnlyOneWholeFiniteNumber) {
  // A desktop whose decimal separator is the comma reads the same.
  const QLocale before;
  QLocale::setDefault(QLocale(GetParam()));
  for (const Case& c : kCases) {
    const QString text = QString::fromUtf8(c.text);
    double d = -42;
    ASSERT_EQ(typednum::Decimal(text, &d), c.decimal.has_value()) << c.text;
    EXPECT_EQ(d, c.decimal.value_or(-42)) << c.text;
    int64_t i = -42;
    ASSERT_EQ(typednum::Integer(text, &i), c.integer.has_value()) << c.text;
    EXPECT_EQ(i, c.integer.value_or(-42)) << c.text;
    int i32 = -42;
    ASSERT_EQ(typednum::Int32(text, &i32), c.int32.has_value()) << c.text;
    EXPECT_EQ(i32, c.int32.value_or(-42)) << c.text;
    uint32_t u32 = 42;
    ASSERT_EQ(typednum::UInt32(text, &u32), c.uint32.has_value()) << c.text;
    EXPECT_EQ(u32, c.uint32.value_or(42)) << c.text;
  }
  QLocale::setDefault(before);
}

INSTANTIATE_TEST_SUITE_P(Locales, TypedNumberTest, ::testing::Values(QLocale::English, QLocale::German));

TEST(TypedNumberRangeTest, AnIntegerOutsideTheFieldsRangeIsRefused) {
  struct Range {
    const char* text;
    int64_t low, high;
    bool taken;
  } cases[] = {{"0", 0, 99, true}, {"99", 0, 99, true}, {"100", 0, 99, false}, {"-1", 0, 99, false},
               {"-1073741824", -1073741824, 1073741824, true}, {"1073741825", -1073741824, 1073741824, false}};
  for (const Range& c : cases) {
    int64_t v = -42;
    EXPECT_EQ(typednum::Integer(QString::fromUtf8(c.text), &v, c.low, c.high), c.taken) << c.text;
    if (!c.taken) EXPECT_EQ(v, -42) << c.text;
  }
}

}  // namespace

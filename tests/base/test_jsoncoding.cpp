/*
 * Checks the way JSON is written and read back: encoding to compact text, parsing that reports
 * failure through an empty result, and strict conversion of parsed values to C++ types. The reader
 * builds on those conversions and remembers that a field failed, so several fields can be read
 * before asking whether all went well. Dates travel as seconds counted from the start of 2001 in
 * UTC.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "base/jsoncoding.h"

using namespace brimtile;

TEST(JsonCoding, EncodesCompactInInsertionOrderWithEscapedSlashes)
{
    Json j;
    j["zeta"] = "a/b";
    j["alpha"] = Json::array({1, 2.5, true, nullptr});
    j["nested"] = Json{{"url", "http://x/y"}, {"text", "ação"}};
    EXPECT_EQ(encodeJson(j), R"({"zeta":"a\/b","alpha":[1,2.5,true,null],"nested":{"url":"http:\/\/x\/y","text":"ação"}})");
    EXPECT_EQ(encodeJsonUnescapedSlashes(j["nested"]), R"({"url":"http://x/y","text":"ação"})");
}

TEST(JsonCoding, WholeFloatsAreWrittenWithoutFraction)
{
    // The whole values lose their ".0" and minus zero loses its sign, while 1e300 keeps its
    // exponent, being far beyond any 64-bit integer.
    Json j = {{"a", 12.0}, {"b", -0.0}, {"c", 0.5}, {"d", Json::array({787654321.0, 1e300, 3})}};
    EXPECT_EQ(encodeJson(j), R"({"a":12,"b":0,"c":0.5,"d":[787654321,1e+300,3]})");
    EXPECT_TRUE(j["a"].is_number_float()); // the value itself is left alone
}

TEST(JsonCoding, EscapedSlashesRoundTrip)
{
    const Json j = {{"path", "/a//b/"}};
    const auto back = parseJson(encodeJson(j));
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["path"], "/a//b/");
}

TEST(JsonCoding, InvalidUtf8IsReplacedNotThrown)
{
    // The literal is split because b is a hex digit and would otherwise be read as part of \xff.
    // The stray byte comes out as EF BF BD, the UTF-8 form of U+FFFD.
    const Json j = std::string("a\xff" "b");
    EXPECT_NO_THROW({
        const std::string out = encodeJson(j);
        EXPECT_EQ(out, "\"a\xEF\xBF\xBD" "b\"");
    });
}

TEST(JsonCoding, ParseNeverThrows)
{
    const char *bad[] = {"", "{", "[1,]", "{\"a\":1} x", "nul", "\"\\u12\"", "{\"a\" 1}"};
    for (const char *text : bad)
        EXPECT_FALSE(parseJson(std::string_view(text))) << text;
    // Valid JSON, but nested 600 deep, which must be refused; 100 levels must pass, so the limit
    // lies somewhere between.
    std::string deep(600, '[');
    deep += std::string(600, ']');
    EXPECT_FALSE(parseJson(deep));
    std::string fine(100, '[');
    fine += std::string(100, ']');
    EXPECT_TRUE(parseJson(fine));
}

// The rows sit on the edges of the types: 65535 is the last value of 16 bits, 2147483648 is one
// past a signed 32-bit integer, and 18446744073709551615 fits only the unsigned 64-bit one. A
// float converts to an integer only when whole and in range, so 3.0 passes and 3.5 does not.
// Booleans, text and null are never numbers.
TEST(JsonCoding, StrictNumbers)
{
    struct Case {
        const char *text;
        bool asU16, asI32, asU64, asI64, asDouble;
    } cases[] = {
        {"0", true, true, true, true, true},
        {"-1", false, true, false, true, true},
        {"65535", true, true, true, true, true},
        {"65536", false, true, true, true, true},
        {"2147483648", false, false, true, true, true},
        {"18446744073709551615", false, false, true, false, true},
        {"9223372036854775807", false, false, true, true, true},
        {"-9223372036854775808", false, false, false, true, true},
        {"3.0", true, true, true, true, true},
        {"3.5", false, false, false, false, true},
        {"1e300", false, false, false, false, true},
        {"true", false, false, false, false, false},
        {"\"7\"", false, false, false, false, false},
        {"null", false, false, false, false, false},
    };
    for (const auto &c : cases) {
        const Json v = *parseJson(std::string_view(c.text));
        EXPECT_EQ(jsonAs<std::uint16_t>(v).has_value(), c.asU16) << c.text;
        EXPECT_EQ(jsonAs<std::int32_t>(v).has_value(), c.asI32) << c.text;
        EXPECT_EQ(jsonAs<std::uint64_t>(v).has_value(), c.asU64) << c.text;
        EXPECT_EQ(jsonAs<std::int64_t>(v).has_value(), c.asI64) << c.text;
        EXPECT_EQ(jsonAs<double>(v).has_value(), c.asDouble) << c.text;
    }
    EXPECT_FALSE(jsonAs<bool>(Json(1)));
    EXPECT_EQ(jsonAs<bool>(Json(true)), true);
}

TEST(JsonCoding, ReaderRequiredOptionalAndErrors)
{
    const Json j = *parseJson(std::string_view(R"({"name":"x","count":3,"gone":null,"bad":"no"})"));
    JsonReader r(j, "thing");
    EXPECT_EQ(r.required<QString>("name"), QStringLiteral("x"));
    EXPECT_EQ(r.optional<int>("count"), 3);
    // A null field counts as absent, so neither of these two lookups is an error.
    EXPECT_FALSE(r.optional<int>("gone"));
    EXPECT_FALSE(r.optional<int>("absent"));
    EXPECT_TRUE(r.ok());
    // A field that is present with the wrong type also gives nullopt, and only ok() tells it from
    // an absent one.
    EXPECT_EQ(r.optional<int>("bad"), std::nullopt);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "thing.bad has the wrong type or is out of range");

    // Without a name for the whole, the message starts at the field itself: "absent", not
    // "thing.absent".
    JsonReader missing(j);
    missing.required<int>("absent");
    EXPECT_EQ(missing.error(), "absent is missing");

    JsonReader notObject(Json::array());
    EXPECT_FALSE(notObject.ok());
}

TEST(JsonCoding, ReferenceDates)
{
    const QDateTime ref(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_DOUBLE_EQ(toReferenceSeconds(ref), 0.0);
    EXPECT_DOUBLE_EQ(toReferenceSeconds(ref.addSecs(90).addMSecs(500)), 90.5);
    // 978307200000 is the milliseconds from 1970 to the start of 2001, and 787654321.25 s is
    // 787654321250 ms, so the quarter second has to survive.
    EXPECT_EQ(fromReferenceSeconds(787654321.25), QDateTime::fromMSecsSinceEpoch((787654321250LL + 978307200000LL), Qt::UTC));
    EXPECT_EQ(jsonAs<QDateTime>(Json(0.0)), ref);
    EXPECT_FALSE(jsonAs<QDateTime>(Json(1e300)));
}

// Budget files: what is read, what is refused (with its line), and which
// budget a page gets.

#include "BudgetFile.h"
#include "BudgetCheck.h"
#include "JsonReader.h"

#include <gtest/gtest.h>

#include <string>

namespace check {
namespace {

TEST(JsonReaderTest, ReadsValuesWithTheirLines) {
    const JsonValue root =
        parseJson("\xEF\xBB\xBF[\n  {\"a\": -1.5e2,\n   \"b\": \"\\u00e4\\ud83d\\ude00\\n\"},"
                  "\n  true, null, []\n]");
    ASSERT_EQ(root.type, JsonValue::Type::Array);
    ASSERT_EQ(root.items.size(), 4U);
    const JsonValue& object = root.items[0];
    EXPECT_EQ(object.line, 2U);
    EXPECT_EQ(object.member("a")->number, -150.0);
    EXPECT_EQ(object.member("b")->text, "\xC3\xA4\xF0\x9F\x98\x80\n");
    EXPECT_EQ(object.member("b")->line, 3U);
    EXPECT_EQ(root.items[1].line, 4U);
    EXPECT_TRUE(root.items[1].boolean);
    // member returns null for a name the object does not have.
    EXPECT_EQ(object.member("c"), nullptr);
}

TEST(JsonReaderTest, RefusesWhatIsNotJsonWithTheLine) {
    struct Case {
        const char* text;
        std::uint64_t line;
        const char* reasonPart;
    };
    // A trailing comma is reported on the line of the closing bracket, not on the comma's own
    // line.
    const Case cases[] = {
        {"[\n {\"a\": 1},\n]", 3, "kein Komma"},
        {"{\"a\": 1,\n \"b\": 2,\n}", 3, "kein Komma"},
        {"{\"a\": 1, \"a\": 2}", 1, "zweimal"},
        {"[1 2]", 1, "„,“ oder „]“"},
        {"// note\n[]", 1, "Ein Wert wird erwartet"},
        {"[\"a\nb\"]", 1, "Steuerzeichen"},
        {"[\"\xE4\"]", 1, "UTF-8"},
        {"[\"\\ud800\"]", 1, "Ersatzpaar"},
        {"[01]", 1, "Ungültige Zahl"},
        {"[1e999]", 1, "zu groß"},
        {"[\n\n\"abc", 3, "endet nicht"},
        {"", 1, "leer"},
        {"[] []", 1, "folgt noch"},
        {"{\"a\" 1}", 1, "„:“"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A parse that returns counts as a failure. Only JsonError is caught, so any other
        // exception ends the test with an error.
        try {
            (void)parseJson(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const JsonError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(std::string(e.what()).find(c.reasonPart), std::string::npos) << e.what();
        }
    }
}

TEST(JsonReaderTest, DeepNestingIsRefusedNotACrash) {
    // 100000 nested arrays must end in a JsonError, not in a crashed test process.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_THROW((void)parseJson(deep), JsonError);
}

TEST(BudgetFileTest, ReadsTheFormat) {
    const auto budgets = readBudgetFile(R"([
  {"path": "/*",
   "resourceSizes": [{"resourceType": "total", "budget": 300},
                     {"resourceType": "script", "budget": 150}],
   "resourceCounts": [{"resourceType": "third-party", "budget": 10}],
   "options": {"firstPartyHostnames": ["*.example.com"]}},
  {"path": "/blog",
   "timings": [{"metric": "interactive", "budget": 5000, "tolerance": 100}]},
  {}
])");
    ASSERT_EQ(budgets.size(), 3U);
    EXPECT_EQ(budgets[0].path, "/*");
    ASSERT_EQ(budgets[0].sizes.size(), 2U);
    EXPECT_EQ(budgets[0].sizes[1].type, ResourceType::Script);
    EXPECT_EQ(budgets[0].sizes[1].budget, 150.0);
    EXPECT_EQ(budgets[0].sizes[1].line, 4U);
    EXPECT_EQ(resourceTypeName(budgets[0].counts[0].type), "third-party");
    EXPECT_EQ(budgets[1].line, 7U);
    ASSERT_EQ(budgets[1].timings.size(), 1U);
    EXPECT_EQ(budgets[1].timings[0].metric, "interactive");
    EXPECT_TRUE(budgets[2].path.empty());
}

// Format errors throw the same JsonError as syntax errors, carrying the line of the value at
// fault.
TEST(BudgetFileTest, RefusesWhatTheFormatDoesNotAllow) {
    struct Case {
        const char* text;
        std::uint64_t line;
        const char* reasonPart;
    };
    const Case cases[] = {
        {R"({"path": "/"})", 1, "eine Liste von Budgets"},
        {"[\n {\"paths\": \"/\"}]", 2, "„paths“ ist kein Eintrag"},
        {"[{\"path\": \"blog\"}]", 1, "mit „/“ beginnen"},
        {"[{\"path\": \"/a$b\"}]", 1, "nur am Ende"},
        {"[{\"resourceSizes\": [\n {\"resourceType\": \"scripts\", \"budget\": 1}]}]", 2,
         "keine Art von Ressource"},
        {"[{\"resourceCounts\": [{\"resourceType\": \"font\", \"budget\": 1},\n"
         " {\"resourceType\": \"font\", \"budget\": 2}]}]",
         2, "zweimal"},
        {"[{\"resourceSizes\": [{\"resourceType\": \"total\", \"budget\": \"300\"}]}]", 1,
         "eine Zahl"},
        {"[{\"resourceSizes\": [{\"resourceType\": \"total\", \"budget\": -1}]}]", 1,
         "nicht negativ"},
        {"[{\"resourceSizes\": [{\"resourceType\": \"total\"}]}]", 1, "braucht „budget“"},
        {"[{\"timings\": [{\"budget\": 1}]}]", 1, "braucht „metric“"},
        {"[\n {\"path\": \"/\",\n  \"resourceSizes\": [],\n }\n]", 4, "kein Komma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)readBudgetFile(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const JsonError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(std::string(e.what()).find(c.reasonPart), std::string::npos) << e.what();
        }
    }
}

TEST(BudgetFileTest, PathsMatchAsInRobotsTxt) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    // Patterns match as prefixes, * stands for any run of characters, and $ anchors the end.
    // Percent escapes are compared decoded, so %2A stands for a literal star. The last path has no
    // b, so no split of its a's can match.
    const Case cases[] = {
        {"/", "/index.html", true},
        {"/*", "/a/b.html", true},
        {"/blog", "/blog/index.html", true},
        {"/blog", "/blogroll.html", true}, // a prefix, as in robots.txt
        {"/blog/", "/blogroll.html", false},
        {"/blog", "/about/blog.html", false},
        {"/*.html$", "/a/b.html", true},
        {"/*.html$", "/a/b.html.bak", false},
        {"/uk/*/cart$", "/uk/x/y/cart", true},
        {"/uk/*/cart$", "/uk/cart", false},
        {"/%C3%BCber",
         "/\xC3\xBC"
         "ber/index.html",
         true},
        {"/a%2A", "/a*b", true},
        {"/a%2A", "/ab", false},
        {"/*a*a*a*a*b", "/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(budgetPathMatches(c.pattern, c.path), c.matches) << c.pattern << " " << c.path;
}

TEST(BudgetFileTest, TheLastMatchingBudgetApplies) {
    // When several patterns match, the later one in the file wins: /blog/a.html matches both / and
    // /blog and gets /blog. /shop$ matches only the exact path /shop.
    const auto budgets =
        readBudgetFile(R"([{"path": "/"}, {"path": "/blog"}, {"path": "/shop$"}])");
    EXPECT_EQ(budgetFor(budgets, "/blog/a.html"), &budgets[1]);
    EXPECT_EQ(budgetFor(budgets, "/index.html"), &budgets[0]);
    EXPECT_EQ(budgetFor(budgets, "/shop"), &budgets[2]);
    const auto onlyBlog = readBudgetFile(R"([{"path": "/blog"}])");
    // With no matching entry, budgetFor returns null.
    EXPECT_EQ(budgetFor(onlyBlog, "/index.html"), nullptr);
}

TEST(BudgetCheckTest, SizesInKibibytesCountsInRequestsUnknownTypesUnchecked) {
    // Sizes are in KiB, so a budget of 2 allows 2048 bytes and 0.5 allows 512. Reaching a limit is
    // still within it; one byte or one request more exceeds it.
    const auto budgets = readBudgetFile(R"([{
        "resourceSizes": [{"resourceType": "total", "budget": 2},
                          {"resourceType": "document", "budget": 0.5},
                          {"resourceType": "script", "budget": 0}],
        "resourceCounts": [{"resourceType": "total", "budget": 3}]}])");
    PageWeights weights;
    auto set = [&](ResourceType type, std::int64_t bytes, std::int64_t count) {
        const auto i = static_cast<std::size_t>(type);
        weights.bytes[i] = bytes;
        weights.counts[i] = count;
        weights.sizeKnown[i] = weights.countKnown[i] = true;
    };
    set(ResourceType::Total, 2048, 3); // exactly at both limits: within
    set(ResourceType::Document, 513, 1);
    BudgetOutcome outcome = checkBudget(budgets[0], weights);
    ASSERT_EQ(outcome.limits.size(), 4U);
    EXPECT_FALSE(outcome.limits[0].exceeded);
    EXPECT_EQ(outcome.limits[0].allowed, 2048);
    EXPECT_TRUE(outcome.limits[1].exceeded);
    EXPECT_EQ(outcome.limits[1].allowed, 512);
    // No weight was set for script, so its limit stays unchecked and cannot be exceeded, even with
    // a budget of 0.
    EXPECT_FALSE(outcome.limits[2].checked);
    EXPECT_FALSE(outcome.limits[2].exceeded);
    EXPECT_TRUE(outcome.limits[3].isCount);
    EXPECT_FALSE(outcome.limits[3].exceeded);
    // The whole outcome counts as exceeded as soon as any single limit is.
    EXPECT_TRUE(outcome.exceeded);

    set(ResourceType::Document, 512, 1);
    set(ResourceType::Total, 2049, 4);
    // Total is now 2049 bytes in 4 requests, one past each limit, while the document drops back to
    // exactly 512 bytes.
    outcome = checkBudget(budgets[0], weights);
    EXPECT_TRUE(outcome.limits[0].exceeded);
    EXPECT_FALSE(outcome.limits[1].exceeded);
    EXPECT_TRUE(outcome.limits[3].exceeded);
}

} // namespace
} // namespace check

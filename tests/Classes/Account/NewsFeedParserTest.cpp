// The news file reader: what records come out of well-formed, odd and broken files.
#include <gtest/gtest.h>

#include "Classes/Account/NewsFeedParser.h"

namespace {

using platform::Value;

struct Case {
  const char* name;
  const char* xml;
  const char* records;  // JSON
  bool wellFormed;
};

class NewsFeedParserTest : public ::testing::TestWithParam<Case> {};

TEST_P(NewsFeedParserTest, ReadsTheRecords) {
  const Case& c = GetParam();
  const auto got = newsfeed::parse(std::string_view(c.xml));
  EXPECT_EQ(got.records, Value::parse(c.records)) << c.name;
  EXPECT_EQ(got.wellFormed, c.wellFormed) << c.name;
}

const Case kCases[] = {
    {"two items in file order",
     "<news_list><news><date>2026/12/01 09:30</date><title>A</title><news_link>a.html</news_link><popup>0</popup>"
     "</news><news><date>2026/11/01 10:00</date><title>B</title><news_link>b.html</news_link><popup>1</popup></news>"
     "</news_list>",
     R"([{"date":"2026/12/01 09:30","title":"A","link":"a.html","popup":"0"},
         {"date":"2026/11/01 10:00","title":"B","link":"b.html","popup":"1"}])",
     true},
    // An entity splits the text into pieces: all of them stay.
    {"split text joined",
     "<l><news><date>d</date><title>Q&amp;A &lt;new&gt;</title><news_link>x</news_link>"
     "<popup>0</popup></news></l>",
     R"([{"date":"d","title":"Q&A <new>","link":"x","popup":"0"}])", true},
    {"CDATA and character references",
     "<l><news><date>d</date><title><![CDATA[a&b]]> &#233;</title>"
     "<news_link>x</news_link><popup>0</popup></news></l>",
     R"([{"date":"d","title":"a&b \u00e9","link":"x","popup":"0"}])", true},
    // An item never inherits the previous item's fields: the record ends at its first missing one.
    {"missing link ends the record",
     "<l><news><date>d1</date><title>t1</title><news_link>one.html</news_link>"
     "<popup>1</popup></news><news><date>d2</date><title>t2</title></news></l>",
     R"([{"date":"d1","title":"t1","link":"one.html","popup":"1"},{"date":"d2","title":"t2"}])", true},
    {"missing date gives an empty record", "<l><news><title>t</title><news_link>x</news_link></news></l>", R"([{}])",
     true},
    {"extra elements and attributes ignored",
     "<l version=\"2\"><meta>m</meta><news id=\"7\"><date>d</date><extra>e</extra><title lang=\"en\">t</title>"
     "<news_link>x</news_link><popup>0</popup><image>i.png</image></news></l>",
     R"([{"date":"d","title":"t","link":"x","popup":"0"}])", true},
    {"no items", "<news_list></news_list>", "[]", true},
    {"not XML", "<html><body>Service Unavailable", "[]", false},
    {"empty body", "", "[]", false},
    // A file cut off keeps what it finished before the break.
    {"cut off", "<l><news><date>d</date><title>t</title><news_link>x</news_link><popup>0</popup></news><news><da",
     R"([{"date":"d","title":"t","link":"x","popup":"0"}])", false},
    // A declared entity is never expanded (no entity bombs, no outside files): such a file is no
    // news file.
    {"declared entities not expanded",
     "<!DOCTYPE l [<!ENTITY a \"AAAAAAAAAA\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
     "<l><news><date>d</date><title>&b;</title><news_link>x</news_link><popup>0</popup></news></l>",
     "[]", false},
    {"external entity not loaded",
     "<!DOCTYPE l [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
     "<l><news><date>d</date><title>&e;</title><news_link>x</news_link><popup>0</popup></news></l>",
     "[]", false},
};

INSTANTIATE_TEST_SUITE_P(Files, NewsFeedParserTest, ::testing::ValuesIn(kCases));

}  // namespace

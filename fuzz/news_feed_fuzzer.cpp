// libFuzzer target for the news file reader: any bytes a site answers go through libxml2 (no
// network, no entity substitution, no DTD). Besides memory safety it checks that every record holds
// only the four fields in their order, and that reading twice gives the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "Classes/Account/NewsFeedParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const auto first = newsfeed::parse(bytes);
  const auto second = newsfeed::parse(bytes);
  if (first.records != second.records || first.wellFormed != second.wellFormed) std::abort();
  static const char* const order[] = {"date", "title", "link", "popup"};
  for (const auto& r : first.records) {
    if (!r.is_object() || r.size() > 4) std::abort();
    size_t i = 0;
    for (const auto& [key, value] : r.items()) {
      if (key != order[i++] || !value.is_string()) std::abort();
    }
  }
  return 0;
}

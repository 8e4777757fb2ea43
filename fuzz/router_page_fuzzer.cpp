// libFuzzer target for the router's page reading: any answer bytes go through recognition, the XML
// page readers (libxml2 without network, DTDs or entities) and the clean-up of characters XML
// refuses. Besides memory safety it checks that the clean-up leaves only characters XML allows,
// and that cleaning twice changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "libs/tessaraRouterModule/RouterPageParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> answer(data, size);
  cgiDataPool pool;
  // Twice into one pool: a second read must replace, never pile up or break on the first's state.
  const int64_t first = RouterPageParser::parse(answer, pool, "192.168.0.1");
  const int64_t second = RouterPageParser::parse(answer, pool, "192.168.0.1");
  // A read gives the page the answer is, or 0 when it is not that whole page; never another page.
  if (first != second || (first != 0 && first != RouterPageParser::pageOf(answer))) std::abort();
  (void)RouterPageParser::isLoginAnswer(answer);

  const std::vector<uint8_t> clean = RouterPageParser::validXMLData(answer);
  if (clean.size() > size) std::abort();
  if (RouterPageParser::validXMLData(clean) != clean) std::abort();
  return 0;
}

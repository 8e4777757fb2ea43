// Fuzz target over the binary Bluetooth LE frame parser: the input is split into frames at
// boundaries the first byte chooses, parsed one after another (string frames accumulate), and the
// collected text is read as JSON. Checks that a writer's frame parses back to its own fields.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "KEBLEParser.h"
#include "KEBLEWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t step = 1 + data[0] % 32;
  KEBLEParser parser;
  for (size_t at = 1; at < size; at += step) parser.parseData(std::span(data + at, std::min(step, size - at)));
  (void)parser.parseJSON();
  parser.parseData(std::span(data + 1, size - 1));
  (void)parser.parseJSON();

  // Round trip of a string frame built from the input.
  KEBLEWriter w;
  w.setCommand(11);
  w.setFiller(data[0]);
  const std::vector<uint8_t> payload(data + 1, data + std::min<size_t>(size, 1 + 65535));
  w.writePayload(&payload);
  KEBLEParser back;
  back.parseData(w.result());
  if (back.payload() != payload || back.command() != 11 || back.filler() != data[0]) std::abort();
  return 0;
}

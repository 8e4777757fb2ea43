#pragma once
// The recording modules' log lines (requests, answers, login results). They go through the module
// trace under the recording bit, so they cost nothing unless a diagnosis turns them on; and every
// line is masked before it is written: the known secrets of the request (passwords, the session,
// authorisation values, tokens) in any of the forms they travel in, and the usual secret fields.
#include <string>
#include <string_view>
#include <vector>

namespace lrlog {

// The trace bit of the recording modules (settings "localrecording" "trace_bit").
uint64_t traceBit();
// Whether a line would be written at all (so callers skip building it).
bool enabled();
// Writes one masked line.
void write(std::string_view text, const std::vector<std::string>& secrets = {});
// The text with each secret (as it is, form-encoded and Base64-wrapped in Basic values) and the
// usual secret fields replaced by "********".
std::string mask(std::string_view text, const std::vector<std::string>& secrets);

}  // namespace lrlog

#pragma once
// Where the application keeps its files. Everything lies under the data directory, which is
// $TESSARA_HOME or, without it, ~/.local/share/tessara. Directories are created on first use.
#include <filesystem>

namespace platform::paths {

std::filesystem::path dataDirectory();
std::filesystem::path documentsDirectory();
std::filesystem::path cachesDirectory();
std::filesystem::path temporaryDirectory();
// Read-only resources (string table, settings, images): $TESSARA_RESOURCES or the source tree's.
std::filesystem::path resourcesDirectory();
// Writes a file so that a reader sees either the old or the new content, never a torn one.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, unsigned mode = 0644);
bool readFile(const std::filesystem::path& file, std::string& out);

}  // namespace platform::paths

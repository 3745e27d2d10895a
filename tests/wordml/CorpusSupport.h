// The real documents beside the source tree, for the tests that read each of
// them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The paths of the corpus's .docx files in byte order; none when there is no corpus.
inline std::vector<std::string> CorpusDocuments() {
  namespace fs = std::filesystem;
  std::vector<std::string> paths;
  fs::path folder = fs::path(QB_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!fs::is_directory(folder)) return paths;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".docx") paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The folders of src/ are layers: a module includes only its own folder and
// the layers below it, and no program's folder includes another's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace lintora {
namespace {

// Each folder's layer; the programs share the top one.
const std::map<std::string, int> kLayers = {
    {"base", 0}, {"source", 1}, {"tokenizer", 2}, {"files", 3}, {"grammar", 3}, {"convert", 4}, {"cli", 4},
    {"lintora", 5}, {"list", 5}, {"tape", 5}, {"check", 5}, {"renumber", 5}, {"web", 6}, {"run", 6}, {"lsp", 7},
};

TEST(Architecture, IncludesPointDownwards) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(LINTORA_SOURCE_DIR "/src")) {
    if (!entry.is_regular_file()) continue;
    const std::string folder = entry.path().parent_path().filename().string();
    ASSERT_TRUE(kLayers.count(folder)) << "a folder of its own layer: " << folder;
    ++files;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("#include \"", 0) != 0) continue;
      const std::string included = line.substr(10, line.find('/', 10) - 10);
      SCOPED_TRACE(entry.path().string() + ": " + line);
      ASSERT_TRUE(kLayers.count(included));
      EXPECT_TRUE(included == folder || kLayers.at(included) < kLayers.at(folder));
    }
  }
  EXPECT_GT(files, 20);
}

}  // namespace
}  // namespace lintora

// A temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runel::test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = "/tmp/runel-kit-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    m_root = pattern;
  }
  ~TempFolder() { remove(); }
  // Removes the folder now: a process that ends with `exit` runs no destructor of the test's.
  void remove() {
    if (m_root.empty()) return;
    nftw(m_root.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
         FTW_DEPTH | FTW_PHYS);
    m_root.clear();
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& root() const { return m_root; }
  std::string path(const std::string& relative) const { return m_root + "/" + relative; }

  // Creates the folder and its parents.
  std::string folder(const std::string& relative) const {
    std::string full = m_root;
    size_t start = 0;
    while (start <= relative.size()) {
      size_t end = relative.find('/', start);
      if (end == std::string::npos) end = relative.size();
      full += "/" + relative.substr(start, end - start);
      mkdir(full.c_str(), 0755);
      start = end + 1;
    }
    return full;
  }
  std::string write(const std::string& relative, const std::string& content) const {
    std::string full = path(relative);
    std::ofstream(full, std::ios::binary) << content;
    return full;
  }
  // A copy of one of the library's test fonts.
  std::string font(const std::string& relative, const std::string& fixture) const {
    std::ifstream in(std::string(RUNEL_TEST_FONTS) + "/" + fixture, std::ios::binary);
    return write(relative, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  std::string link(const std::string& relative, const std::string& target) const {
    std::string full = path(relative);
    if (symlink(target.c_str(), full.c_str()) != 0) ADD_FAILURE() << "symlink failed: " << full;
    return full;
  }

 private:
  std::string m_root;
};

}  // namespace runel::test

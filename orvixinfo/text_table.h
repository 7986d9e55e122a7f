// Rows of cells printed as columns: each column as wide as its widest cell,
// two blanks between columns, no trailing blanks.
#pragma once

#include <string>
#include <vector>

namespace orvixinfo {

class TextTable {
 public:
  void add_row(std::vector<std::string> cells);
  // The table, every line indented by `indent` and ended by a line feed.
  std::string text(const std::string& indent = "") const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace orvixinfo

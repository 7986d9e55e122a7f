// read_answer: the first character of the operator's line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "updater/console.h"

namespace {

// Runs read_answer over `input`; returns the answer and what is left unread.
std::pair<int, std::string> answer_of(const std::string& input) {
  std::string copy = input;
  std::FILE* in =
      copy.empty() ? std::fopen("/dev/null", "r") : fmemopen(copy.data(), copy.size(), "r");
  EXPECT_NE(in, nullptr);
  int answer = orvixup::read_answer(in);
  std::string rest;
  for (int c; (c = std::fgetc(in)) != EOF;) rest.push_back(static_cast<char>(c));
  std::fclose(in);
  return {answer, rest};
}

TEST(ReadAnswer, ReturnsTheFirstCharacterOfOneLine) {
  struct Case {
    std::string input;
    int wanted;
    std::string left;
  };
  const Case cases[] = {
      {"yes\n", 'y', ""},
      {"y\nnext\n", 'y', "next\n"},
      {"\n", '\n', ""},
      {"\r\n", '\r', "\n"},
      {"Y\n", 'Y', ""},
      {"n\n", 'n', ""},
      {"  y\n", ' ', ""},
      {std::string("\0\0y\n", 4), 'y', ""},
      {"y", 'y', ""},  // end of input ends the line
      {"", EOF, ""},   // closed input returns at once
      {std::string("\0", 1), EOF, ""},
  };
  for (const Case& c : cases) {
    auto [answer, left] = answer_of(c.input);
    EXPECT_EQ(answer, c.wanted) << "input \"" << c.input << "\"";
    EXPECT_EQ(left, c.left) << "input \"" << c.input << "\"";
  }
}

}  // namespace

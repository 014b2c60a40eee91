// The README's tour of tqutil, run line by line from the source folder as a reader would paste it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "support/fixture.h"

namespace {

using tqutil_test::shell_quoted;

struct Step {
  std::string command;
  std::vector<std::string> expected;  // "..." stands for any number of lines
};

// The "$ " lines of the tour's code blocks, each with the lines shown after it.
std::vector<Step> tour_steps(const std::string &readme) {
  std::vector<Step> steps;
  std::istringstream lines(readme);
  bool in_tour = false, in_block = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("## ", 0) == 0) in_tour = line == "## A tour of tqutil";
    if (!in_tour) continue;
    if (line.rfind("```", 0) == 0) {
      in_block = !in_block;
      continue;
    }
    if (!in_block) continue;
    if (line.rfind("$ ", 0) == 0) {
      steps.push_back({line.substr(2), {}});
    } else if (!steps.empty()) {
      // The tour shows the default build's firmware server; a package build names its own.
      static const std::string shown_server = "https://firmware.tq-utils.example";
      if (const size_t at = line.find(shown_server); at != std::string::npos)
        line.replace(at, shown_server.size(), TQ_FIRMWARE_SERVER);
      steps.back().expected.push_back(line);
    }
  }
  return steps;
}

bool matches(const std::vector<std::string> &want, size_t w, const std::vector<std::string> &got, size_t g) {
  if (w == want.size()) return g == got.size();
  if (want[w] == "...") {
    for (size_t skip = g; skip <= got.size(); ++skip)
      if (matches(want, w + 1, got, skip)) return true;
    return false;
  }
  return g < got.size() && got[g] == want[w] && matches(want, w + 1, got, g + 1);
}

std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ReadmeTour, EveryLineAnswersAsShown) {
  std::ifstream file(std::string(TQ_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << file.rdbuf();
  const std::vector<Step> steps = tour_steps(readme.str());
  ASSERT_GE(steps.size(), 5U) << "no tour found in README.md";

  // `tqutil` on PATH, as the tour's export puts it there.
  const tqtest::Board scratch;
  const std::string bin = tqutil_test::tqutil_launcher_in(scratch);
  for (const Step &step : steps) {
    const std::string script = "PATH=" + shell_quoted(bin) + ":\"$PATH\"; cd " + shell_quoted(TQ_SOURCE_DIR) +
                               " || exit 99\n{ " + step.command + "\n} 2>&1";
    const auto r = tqutil_test::run_program({"/bin/sh", "-c", script});
    const std::vector<std::string> got = split_lines(r.out);
    EXPECT_TRUE(matches(step.expected, 0, got, 0)) << "$ " << step.command << "\nshown:\n"
                                                   << testing::PrintToString(step.expected) << "\ngot:\n"
                                                   << r.out;
  }
}

}  // namespace

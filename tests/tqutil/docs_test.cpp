// The manual page and the bash completion: they render and complete, and they know every command.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "support/fixture.h"

namespace {

using tqutil_test::run_program;
using tqutil_test::shell_quoted;

// The shell's own `command -v` does the lookup, so the probe needs nothing but /bin/sh, and exit
// status 0 means the program was found. The name goes into the script unquoted, so pass plain
// program names.
bool have(const char *program) {
  return run_program({"/bin/sh", "-c", std::string("command -v ") + program + " >/dev/null"}).status == 0;
}

// The commands come from the tool's own help through listed_commands(), so a command added there
// without an entry in the page fails here by name.
TEST(ManPage, RendersAndDescribesEveryCommand) {
  if (!have("man")) GTEST_SKIP() << "man is not installed";
  const std::string page = std::string(TQ_SOURCE_DIR) + "/docs/tqutil.1";
  // The fixed width and the empty MAN_KEEP_FORMATTING give plain text whatever the caller's
  // environment, which the searches below depend on. With --warnings, man reports roff problems on
  // standard error, -l makes it read a local file instead of searching the manual path, and -P cat
  // keeps a pager from waiting for a key.
  const auto r =
      run_program({"/bin/sh", "-c", "MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l -P cat " + shell_quoted(page)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << "roff warnings";
  EXPECT_EQ(r.out.rfind("TQUTIL(1)", 0), 0U) << r.out.substr(0, 200);
  const std::vector<std::string> commands = tqutil_test::listed_commands();
  // With no commands the loop would check nothing and the test would pass.
  ASSERT_FALSE(commands.empty());
  for (const std::string &name : commands) {
    // An entry is a line indented by seven spaces that starts with the command. The space or line
    // end required after the name keeps a command such as "net" from being satisfied by the entry
    // of "network".
    const bool with_args = r.out.find("\n       " + name + " ") != std::string::npos;
    EXPECT_TRUE(with_args || r.out.find("\n       " + name + "\n") != std::string::npos) << name << " has no entry";
  }
}

// The pages that SEE ALSO names in a roff source: "tq-utils(3)" from ".BR tq\-utils (3)," or
// "\fBtq\-utils\-exec\fP(3),".
std::vector<std::string> see_also(const std::string &roff) {
  std::vector<std::string> names;
  const size_t from = roff.find(".SH SEE ALSO");
  // No section gives an empty list, which the caller reports as a page without SEE ALSO.
  if (from == std::string::npos) return names;
  // 12 is the length of ".SH SEE ALSO", so the text starts just after the heading.
  std::string text = roff.substr(from + 12);
  // When SEE ALSO is the last section, find gives npos and substr keeps the whole rest.
  text = text.substr(0, text.find("\n.SH"));
  // Font escapes have to go before the match: in "\fBtq\-utils\-exec\fP(3)" the \fP stands between
  // the name and its section number, where the pattern allows one space at most.
  text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  // The optional space covers the .BR form, "tq-utils (3)". Name and digit are then joined as
  // "tq-utils.3", the form the page files are named in.
  const std::regex ref(R"(([A-Za-z0-9_.-]+) ?\((\d)\))");
  for (std::sregex_iterator it(text.begin(), text.end(), ref), end; it != end; ++it)
    names.push_back((*it)[1].str() + "." + (*it)[2].str());
  return names;
}

TEST(ManPage, SeeAlsoNamesPagesThatExist) {
  // Ours, by file name: the sources in docs/ and the section-3 pages generated from the headers.
  const std::string docs = std::string(TQ_SOURCE_DIR) + "/docs", man3 = TQ_MAN3_DIR;
  // This check comes before directory_iterator, which throws on a folder that does not exist.
  if (!std::filesystem::is_directory(man3)) GTEST_SKIP() << "the section-3 pages are not built here";
  std::vector<std::string> pages = {docs + "/tqutil.1", docs + "/tq-utils.3"};
  for (const auto &e : std::filesystem::directory_iterator(man3))
    if (e.path().filename().string().rfind("tq-utils-", 0) == 0) pages.push_back(e.path().string());
  // Two pages are listed by hand, so more than two means at least one generated page was found; an
  // empty folder fails here.
  ASSERT_GT(pages.size(), 2U);
  for (const std::string &page : pages) {
    const std::vector<std::string> named = see_also(tqtest::read_file_at(page));
    EXPECT_FALSE(named.empty()) << page << " has no SEE ALSO";
    for (const std::string &name : named)
      EXPECT_TRUE(std::filesystem::exists(docs + "/" + name) || std::filesystem::exists(man3 + "/" + name))
          << page << " names " << name << ", which is no page of ours";
  }
}

// Each case sources the completion script in a new bash, sets COMP_WORDS and COMP_CWORD as bash
// would, calls _tqutil and compares what it left in COMPREPLY. No interactive shell is needed.
TEST(BashCompletion, CompletesFromTheToolsOwnHelp) {
  if (!have("bash")) GTEST_SKIP() << "bash is not installed";
  const tqtest::Board scratch;
  const std::string bin = tqutil_test::tqutil_launcher_in(scratch);
  scratch.mkdir("/board/sys/class/net/wan0");
  scratch.mkdir("/boards/pk84/proc/tq-hw-info");
  scratch.mkdir("/boards/empty-board/etc");
  scratch.write("/boards/stand-ins/ethtool", "#!/bin/sh\n", 0755);
  scratch.write("/tool-a", "#!/bin/sh\n", 0755);
  const std::string board = scratch.path("/board"), boards = scratch.path("/boards");
  const std::string tools = scratch.root();
  const struct {
    std::string line;  // the words typed so far, as bash splits them; the last one is being completed
    std::set<std::string> offered;
    bool as_files;  // names that bash is to treat as files: a slash after a folder
  } cases[] = {
      {"tqutil ca", {"cable"}, false},
      {"tqutil -q us", {"usb-power-cycle"}, false},
      {"tqutil --ro", {"--root"}, false},
      {"tqutil cable ''", {"wan", "secondwan", "usbwan"}, false},
      {"tqutil get flash_s", {"flash_size", "flash_size_kib"}, false},
      {"tqutil get capabilities.te", {"capabilities.temperature"}, false},
      {"tqutil info --", {"--help", "--json", "--esim"}, false},
      {"tqutil md5sum --", {"--help"}, false},
      {"tqutil bus ''", {"serve", "publish", "call", "list"}, false},
      {"tqutil bus serve --s", {"--system"}, false},
      {"tqutil bus -", {"-h", "--help", "-s", "-t"}, false},
      {"tqutil config ''", {"get"}, false},
      {"tqutil --root " + board + " net gateway ''", {"wan0"}, false},
      {"tqutil --root " + board + " net ip l", {"lo"}, false},
      {"tqutil --root " + board + " net ifstats wan", {}, false},
      {"tqutil --root " + scratch.path("/boa"), {board, boards}, true},
      {"tqutil --root " + boards + "/", {boards + "/pk84", boards + "/empty-board"}, true},
      {"tqutil --root = " + boards + "/p", {boards + "/pk84"}, true},
      {"tqutil exec -- " + tools + "/tool-", {tools + "/tool-a"}, false},
      {"tqutil exec " + tools + "/tool-", {tools + "/tool-a"}, false},
      {"tqutil exec --", {"--", "--help"}, false},
      {"tqutil exec -- ls " + tools + "/tool-", {tools + "/tool-a"}, true},
  };
  // The line is pasted unquoted into COMP_WORDS=(...), so bash splits it itself. "tqutil cable ''"
  // becomes three words with an empty last one, and COMP_CWORD is 2, the word being completed.
  for (const auto &c : cases) {
    // compopt works only inside a completion that bash runs; here it records what was asked.
    const std::string script =
        "PATH=" + shell_quoted(bin) + ":\"$PATH\"; . " +
        shell_quoted(std::string(TQ_SOURCE_DIR) + "/tools/tqutil/completion.bash") +
        "; asked=; compopt() { asked=\"$asked compopt $*\"; }; COMP_WORDS=(" + c.line +
        "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tqutil; printf '%s\\n' \"${COMPREPLY[@]}\"; " +
        "echo \"$asked\" >&2";
    const auto r = run_program({"/bin/bash", "-c", script});
    // A set makes order and repeats irrelevant. With an empty COMPREPLY printf still prints one
    // blank line, hence the test for empty words; without it "nothing offered" could not be
    // matched.
    std::set<std::string> offered;
    std::istringstream words(r.out);
    for (std::string w; std::getline(words, w);)
      if (!w.empty()) offered.insert(w);
    EXPECT_EQ(offered, c.offered) << c.line << ": " << r.err;
    // The flag is checked one way: false does not assert that compopt went uncalled.
    if (c.as_files) {
      EXPECT_NE(r.err.find("compopt -o filenames"), std::string::npos) << c.line;
    }
  }
}

}  // namespace

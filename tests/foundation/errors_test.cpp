/*
 * Checks the error message table and its lookup function: which codes have a text, and that codes
 * beyond either end give null. To expose a stray read, the second test plants a marker pointer on
 * each side of the table, which may mean making a read-only page writable for a while.
 * AddressSanitizer builds leave those helpers out.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <tq-utils.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define TQ_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test has its own nested #if because a preprocessor without __has_feature could not
// parse the call.
#define TQ_TEST_ASAN 1
#endif
#endif

namespace {

#if !defined(TQ_TEST_ASAN)
uintptr_t page_size() { return static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)); }

// The protection of the mapping holding `addr`, from /proc/self/maps; -1 when not found.
int protection_at(uintptr_t addr) {
  FILE *maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return -1;
  int prot = -1;
  unsigned long start = 0, end = 0;
  char perms[5] = {};
  char line[512];
  while (prot < 0 && std::fgets(line, sizeof line, maps) != nullptr) {
    // The end address in maps is exclusive, so an address equal to it belongs to a later mapping.
    if (std::sscanf(line, "%lx-%lx %4s", &start, &end, perms) != 3 || addr < start || addr >= end) continue;
    // A mapping without any rights gives 0, which still ends the search; only -1 means not found.
    prot = (perms[0] == 'r' ? PROT_READ : 0) | (perms[1] == 'w' ? PROT_WRITE : 0) | (perms[2] == 'x' ? PROT_EXEC : 0);
  }
  std::fclose(maps);
  return prot;
}

// Puts a marker in the pointer-sized slot at `addr`, just outside the table, for its lifetime: a
// lookup that strays there returns the marker instead of whatever the neighbouring data holds,
// which may well be NULL. (Under AddressSanitizer the slot is a red zone and the stray read is
// reported by itself.)
class MarkedSlot {
 public:
  explicit MarkedSlot(uintptr_t addr) : addr_(addr) {
    // mprotect needs a page-aligned address; with 4096-byte pages, 0x5010 rounds down to 0x5000.
    page_ = addr & ~(page_size() - 1);
    prot_ = protection_at(addr);
    // On failure marked_ stays false, so the destructor touches nothing and the test can see it
    // through marked().
    if (prot_ < 0 || mprotect(reinterpret_cast<void *>(page_), page_size(), prot_ | PROT_WRITE) != 0) return;
    std::memcpy(&saved_, reinterpret_cast<void *>(addr_), sizeof saved_);
    const char *marker = kMarker;
    std::memcpy(reinterpret_cast<void *>(addr_), &marker, sizeof marker);
    marked_ = true;
  }
  ~MarkedSlot() {
    if (!marked_) return;
    // The old value goes back while the page is still writable; restoring the protection first
    // could make this write fault. Two markers on one page must be destroyed in reverse order,
    // since the later one recorded the page as already writable.
    std::memcpy(reinterpret_cast<void *>(addr_), &saved_, sizeof saved_);
    mprotect(reinterpret_cast<void *>(page_), page_size(), prot_);
  }
  bool marked() const { return marked_; }
  static constexpr const char *kMarker = "(outside the table)";

 private:
  uintptr_t addr_, page_ = 0;
  int prot_ = -1;
  const char *saved_ = nullptr;
  bool marked_ = false;
};
#endif

}  // namespace

TEST(ErrorMessages, SetSlotsHoldTheirMessagesAndEveryOtherSlotIsNull) {
  int set = 0;
  for (int code = 0; code <= 305; ++code) {
    const bool in_run = (code >= 11 && code <= 37) || (code >= 100 && code <= 108) || (code >= 201 && code <= 231) ||
                        (code >= 300 && code <= 305);
    EXPECT_EQ(gen_err_msg(code) != nullptr, in_run) << code;
    EXPECT_EQ(gen_err_msg(code), err_msg[code]) << code;
    set += gen_err_msg(code) != nullptr;
  }
  // The four runs hold 27 + 9 + 31 + 6 = 73 codes.
  EXPECT_EQ(set, 73);
  EXPECT_STREQ(gen_err_msg(11), "parameter missing");
  EXPECT_STREQ(gen_err_msg(37), "features that conflict with vpn have been enabled");
  EXPECT_STREQ(gen_err_msg(219), "uploaded file too large (insufficient flash/RAM)");
  EXPECT_STREQ(gen_err_msg(305), "internal error");
  EXPECT_STREQ(gen_err_msg(105), "error auth  type");
  // The length pins the two blanks before "type": 5 + 1 + 4 + 2 + 4 = 16.
  EXPECT_EQ(std::strlen(gen_err_msg(105)), 16U);
}

TEST(ErrorMessages, CodesOutsideTheTableGiveNullAndReadNothingThere) {
#if !defined(TQ_TEST_ASAN)
  const auto table = reinterpret_cast<uintptr_t>(&err_msg[0]);
  const MarkedSlot before(table - sizeof err_msg[0]);
  const MarkedSlot after(table + sizeof err_msg);
  ASSERT_TRUE(before.marked() && after.marked());
#endif
  // An unchecked -1 would read the first marker and return it instead of null. The smallest int is
  // written as a subtraction because 2147483648 does not fit an int.
  for (int code : {-2, -1, 306, 307, -2147483647 - 1, 2147483647}) EXPECT_EQ(gen_err_msg(code), nullptr) << code;
  EXPECT_EQ(gen_err_msg(0), nullptr);
  EXPECT_STREQ(gen_err_msg(305), "internal error");
}

TEST(ErrorMessages, VpnConflictIsNeverReported) { EXPECT_EQ(check_vpn_conflict(), 0); }

/*
 * Pins the error table: codes 0 to 305 must give the very pointer stored in err_msg, null in the
 * gaps between four runs of codes, and null for codes outside the table.
 */
#include <gtest/gtest.h>
#include <tq-utils.h>

#include <cstring>

TEST(ErrorMessages, SetSlotsHoldTheirMessagesAndEveryOtherSlotIsNull) {
  int set = 0;
  for (int code = 0; code <= 305; ++code) {
    const bool in_run = (code >= 11 && code <= 37) || (code >= 100 && code <= 108) || (code >= 201 && code <= 231) ||
                        (code >= 300 && code <= 305);
    EXPECT_EQ(gen_err_msg(code) != nullptr, in_run) << code;
    EXPECT_EQ(gen_err_msg(code), err_msg[code]) << code;
    set += gen_err_msg(code) != nullptr;
  }
  // The runs hold 27 + 9 + 31 + 6 = 73 codes, so a new message needs both its run and this total
  // changed.
  EXPECT_EQ(set, 73);
  EXPECT_STREQ(gen_err_msg(11), "parameter missing");
  EXPECT_STREQ(gen_err_msg(37), "features that conflict with vpn have been enabled");
  EXPECT_STREQ(gen_err_msg(219), "uploaded file too large (insufficient flash/RAM)");
  EXPECT_STREQ(gen_err_msg(305), "internal error");
  EXPECT_STREQ(gen_err_msg(105), "error auth  type");
  EXPECT_EQ(std::strlen(gen_err_msg(105)), 16U);
}

TEST(ErrorMessages, CodesOutsideTheTableGiveNull) {
  // INT_MIN is spelled as a subtraction because 2147483648 does not fit an int.
  for (int code : {-1, 306, -2147483647 - 1, 2147483647}) EXPECT_EQ(gen_err_msg(code), nullptr) << code;
}

TEST(ErrorMessages, VpnConflictIsNeverReported) { EXPECT_EQ(check_vpn_conflict(), 0); }

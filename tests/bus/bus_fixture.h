// A board whose bus is the firmware's ubusd, with the tests' objects `test` and `network` on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/bus_objects.h"
#include "support/fixture.h"
#include "support/ubusd.h"

namespace tqtest {

// Marks a reply pointer the library must leave alone.
inline char kUntouched[] = "untouched";

class OnBus : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ubusd->ok()) << "ubusd does not serve " << socket;
    ASSERT_TRUE(objects->ok()) << "the test objects did not register";
  }

  Board board;
  UseBoard use{board};
  const std::string socket = board.path("/var/run/ubus/ubus.sock");
  std::unique_ptr<Ubusd> ubusd = std::make_unique<Ubusd>(socket);
  std::unique_ptr<BusObjects> objects = std::make_unique<BusObjects>(socket);
};

}  // namespace tqtest

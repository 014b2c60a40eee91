/*
 * Starts the program that puts the test objects on a bus, waits for its ready line, and reads back
 * the log it appends for each invoke.
 */
#include "support/bus_objects.h"

#include <unistd.h>

#include <fstream>

#include "support/bus_programs.h"

namespace tqtest {

BusObjects::BusObjects(const std::string &socket, const std::string &reload) : log_(socket + ".calls") {
  unlink(log_.c_str());
  program_ = std::make_unique<Program>(std::vector<std::string>{TQ_BUS_OBJECTS, socket, log_, reload});
  ok_ = program_->said("ready");
}

BusObjects::~BusObjects() {
  // The program is stopped first, so nothing writes to the log any more when it is unlinked.
  program_.reset();
  unlink(log_.c_str());
}

std::vector<std::string> BusObjects::calls() const {
  std::vector<std::string> lines;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tqtest

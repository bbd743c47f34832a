#pragma once

#include <string>

namespace records {

// What identification learnt about the board; every record made on it carries these.
struct BoardFacts {
  std::string deviceId;
  std::string model;
  std::string firmware;
};

}  // namespace records

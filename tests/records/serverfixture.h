#pragma once

#include <gtest/gtest.h>

#include "tests/records/lineserver.h"

// A test with a line's server of its own.
class ServerFixture : public ::testing::Test, public LineServer {
 protected:
  explicit ServerFixture(bool listenOnTcp = false) : LineServer(listenOnTcp) {}

  void SetUp() override { Open(); }
  void TearDown() override { Close(); }
};

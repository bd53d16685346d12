#pragma once

#include <gtest/gtest.h>

#include "piano_window/window1.h"
#include "test_doubles.h"

// A fresh piano window over the test doubles for each test.
class Window1Test : public ::testing::Test {
 protected:
  void SetUp() override { window = Window1::instance(); }
  void TearDown() override { delete window; }

  InstalledDoubles doubles;
  Window1* window = nullptr;
};

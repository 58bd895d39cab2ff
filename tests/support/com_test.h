// A GoogleTest fixture that gives every test its own COM apartment.
#pragma once

#include <gtest/gtest.h>

#include "com_support.h"

namespace molvane::testing {

class ComTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(apartment_.result())); }

 private:
  ComApartment apartment_;
};

}  // namespace molvane::testing

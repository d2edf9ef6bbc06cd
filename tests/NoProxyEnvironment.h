#pragma once
// Included by the tests that talk to the loopback fixture site: before the first test runs, the proxy
// variables leave the environment, which the code under test and any program a test starts inherit; a
// proxy set there would reroute their requests away from 127.0.0.1.

#include "FixtureSite.h"

#include <gtest/gtest.h>

namespace testkit {

class TNoProxyEnvironment : public ::testing::Environment {
public:
  void SetUp() override { UnsetProxyVariables(); }
};

// Inline: registered once per test program, however many of its files include this header.
inline ::testing::Environment* const kNoProxyEnvironment =
    ::testing::AddGlobalTestEnvironment(new TNoProxyEnvironment);

} // namespace testkit

/*
 * Tests add_script_sources, which adds the given sources to a policy's script-src. Per the cases,
 * a new script-src goes last and starts with default-src's sources when there is one; an existing
 * one keeps its sources and gains the new ones; empty directives and stray spaces are dropped; and
 * an empty list leaves the policy unchanged.
 */
#include "csp.h"

#include <gtest/gtest.h>

namespace {

struct CspCase {
  std::string policy;
  std::vector<std::string> sources;
  std::string expected;
};

class CspTest : public testing::TestWithParam<CspCase> {};

TEST_P(CspTest, AddsScriptSources) {
  EXPECT_EQ(host::detail::add_script_sources(GetParam().policy, GetParam().sources), GetParam().expected)
      << GetParam().policy;
}

INSTANTIATE_TEST_SUITE_P(
    Policies, CspTest,
    testing::Values(
        CspCase{"default-src 'self'; img-src 'self' data:", {"'sha256-A'"},
                "default-src 'self'; img-src 'self' data:; script-src 'self' 'sha256-A'"},
        CspCase{"default-src 'self'; script-src 'self' x:", {"'sha256-A'", "'sha256-B'"},
                "default-src 'self'; script-src 'self' x: 'sha256-A' 'sha256-B'"},
        CspCase{"img-src data:", {"'sha256-A'"}, "img-src data:; script-src 'sha256-A'"},
        CspCase{"default-src 'self';  ;style-src 'unsafe-inline' ", {"'sha256-A'"},
                "default-src 'self'; style-src 'unsafe-inline'; script-src 'self' 'sha256-A'"},
        CspCase{"default-src 'self'; connect-src 'self' http://127.0.0.1:12346", {},
                "default-src 'self'; connect-src 'self' http://127.0.0.1:12346"}));

}  // namespace

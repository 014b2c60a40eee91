# The SHA-256 tests again with the portable compression forced, so both paths meet the same vectors.
gtest_discover_tests(${target} TEST_FILTER "Sha256.*" TEST_SUFFIX ".portable"
  DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ENVIRONMENT "TQ_DIGESTS_PORTABLE=1")

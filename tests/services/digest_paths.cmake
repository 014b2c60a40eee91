# The SHA-256 tests again with each form of the portable compression forced, so every path meets the
# same vectors: the portable source as chosen for this CPU, its baseline build, its integer schedule.
foreach(form IN ITEMS 1 baseline scalar)
  gtest_discover_tests(${target} TEST_FILTER "Sha256.*" TEST_SUFFIX ".portable_${form}"
    DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ENVIRONMENT "TQ_DIGESTS_PORTABLE=${form}")
endforeach()

# The screening tests build their request values with jansson.
pkg_check_modules(TQ_VALIDATE_JANSSON REQUIRED IMPORTED_TARGET jansson)
target_link_libraries(test_validate PRIVATE PkgConfig::TQ_VALIDATE_JANSSON)

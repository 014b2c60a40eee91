# `bus` is also checked against the firmware's ubusd and ubus CLI where scripts/build-third-party
# built them (TQ_THIRD_PARTY_PREFIX, set by the services tests' fragment).
if(TQ_THIRD_PARTY_PREFIX AND EXISTS ${TQ_THIRD_PARTY_PREFIX}/sbin/ubusd AND EXISTS ${TQ_THIRD_PARTY_PREFIX}/bin/ubus)
  target_compile_definitions(test_tqutil PRIVATE TQ_THIRD_PARTY_PREFIX="${TQ_THIRD_PARTY_PREFIX}")
endif()

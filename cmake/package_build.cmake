# A firmware package must name the maker's real services: the .example defaults only serve
# workstation builds and tests, and a device shipped with them could never upgrade.
if(NOT TQ_PACKAGE_BUILD)
  return()
endif()
foreach(setting IN ITEMS TQ_FIRMWARE_SERVER TQ_ECHO_ENDPOINTS)
  if(NOT DEFINED ${setting} OR "${${setting}}" STREQUAL "")
    message(FATAL_ERROR "${setting} is not set: a package build (TQ_PACKAGE_BUILD) needs it")
  endif()
  if("${${setting}}" MATCHES "\\.example([:/;]|$)")
    message(FATAL_ERROR "${setting} names a placeholder (.example) host: '${${setting}}'")
  endif()
endforeach()

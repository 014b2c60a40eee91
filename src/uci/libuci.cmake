# The configuration is read through libuci when asked (AUTO: when uci.h and libuci are found; ON:
# required; OFF, the default: our reader). Configure builds libuci for every build, as the tests'
# oracle, so AUTO would always pick it. Writing is ours in every build.
set(TQ_WITH_UCI OFF CACHE STRING "Read the configuration through libuci (AUTO, ON, OFF)")
set_property(CACHE TQ_WITH_UCI PROPERTY STRINGS AUTO ON OFF)
set(TQ_HAVE_UCI OFF CACHE INTERNAL "configuration reads use libuci")
if(NOT TQ_WITH_UCI STREQUAL "OFF")
  # OpenWrt installs no pkg-config or CMake files for libuci: found under CMAKE_PREFIX_PATH.
  find_path(UCI_INCLUDE_DIR uci.h)
  find_library(UCI_LIBRARY uci)
  if(UCI_INCLUDE_DIR AND UCI_LIBRARY)
    set(TQ_HAVE_UCI ON CACHE INTERNAL "configuration reads use libuci")
    target_include_directories(tq-utils SYSTEM PRIVATE ${UCI_INCLUDE_DIR})
    target_link_libraries(tq-utils PRIVATE ${UCI_LIBRARY})
    target_compile_definitions(tq-utils PRIVATE TQ_WITH_UCI=1)
  elseif(TQ_WITH_UCI STREQUAL "ON")
    message(FATAL_ERROR "TQ_WITH_UCI=ON but uci.h or libuci was not found")
  endif()
endif()
message(STATUS "Configuration reads: ${TQ_WITH_UCI} -> libuci ${TQ_HAVE_UCI}")

# Where the OpenWrt libraries live, for tests that link or run against the installed library.
set(tq_dirs)
foreach(lib IN ITEMS UCI_LIBRARY UBUS_LIBRARY UBOX_LIBRARY BLOBMSG_JSON_LIBRARY)
  if((lib STREQUAL "UCI_LIBRARY" AND TQ_HAVE_UCI) OR (NOT lib STREQUAL "UCI_LIBRARY" AND TQ_HAVE_UBUS))
    get_filename_component(dir ${${lib}} DIRECTORY)
    list(APPEND tq_dirs ${dir})
  endif()
endforeach()
list(REMOVE_DUPLICATES tq_dirs)
set(TQ_FIRMWARE_LIBRARY_DIRS ${tq_dirs} CACHE INTERNAL "folders of the OpenWrt libraries linked")

# 32-bit glibc keeps off_t, ino_t, directory offsets and time_t 32 bits wide unless asked; the
# firmware's libc (musl) has them 64 bits wide everywhere. Without this, stat and readdir fail with
# EOVERFLOW on large files and on file systems that hand out 64-bit directory offsets, and times wrap
# in 2038. PUBLIC: the tests and tools share the library's types.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  target_compile_definitions(tq-utils PUBLIC _FILE_OFFSET_BITS=64 _TIME_BITS=64)
endif()

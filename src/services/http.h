// The HTTP download's write handler, given to libcurl by tq_curl.
#pragma once

#include <cstddef>

// Returns the number of items written; a short count makes libcurl end the transfer with an error.
size_t curl_write_to_file(void *data, size_t size, size_t count, void *stream) noexcept;

// What the file helpers share with the rest of the library.
#pragma once

// Overwrites a final line feed with NUL; a carriage return before it stays. NULL is ignored.
void strip_trailing_newline(char *line) noexcept;

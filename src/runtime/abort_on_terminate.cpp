// With the C++ runtime linked in, its default terminate handler is the verbose one, which prints
// the exception's demangled type and so drags the whole demangler into every binary. Defining the
// handler variable here keeps that object of the runtime out: an uncaught exception aborts, as it
// does in a runtime built without verbose messages.
#include <cstdlib>
#include <exception>

namespace __cxxabiv1 {
extern std::terminate_handler __terminate_handler;
std::terminate_handler __terminate_handler = std::abort;
}  // namespace __cxxabiv1

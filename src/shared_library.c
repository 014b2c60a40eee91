/* The shipped library is the whole of the internal archive; this unit only gives it a source. */
typedef int tq_shared_library_unit;

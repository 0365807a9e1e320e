# Compares what the library exports with exports.txt, and makes sure that it imports no allocator.
execute_process(COMMAND ${NM} -DC --defined-only --format=just-symbols ${LIBRARY}
    OUTPUT_VARIABLE exported COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${exported}" exported)
string(REPLACE "\n" ";" exported "${exported}")
list(FILTER exported EXCLUDE REGEX "^typeinfo ")
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/exports.txt expected)

set(surplus ${exported})
list(REMOVE_ITEM surplus ${expected})
list(REMOVE_ITEM expected ${exported})
if(surplus OR expected)
    message(FATAL_ERROR "exported but not listed: ${surplus}\nlisted but not exported: ${expected}")
endif()

execute_process(COMMAND ${NM} -DC --undefined-only ${LIBRARY} OUTPUT_VARIABLE imported COMMAND_ERROR_IS_FATAL ANY)
if(imported MATCHES " (malloc|calloc|realloc|aligned_alloc|posix_memalign|free|operator new|operator delete)[^\n]*")
    message(FATAL_ERROR "the library imports${CMAKE_MATCH_0}")
endif()

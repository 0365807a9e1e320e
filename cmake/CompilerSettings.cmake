set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
# On Windows a program finds a DLL that lies beside it.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

if(MSVC)
    # /EHs: a callback of the host may throw, whatever its linkage.
    add_compile_options(/W3 /EHs /EHc- /fp:precise $<$<BOOL:${VEXA_WERROR}>:/WX>)
else()
    add_compile_options(-Wall -Wextra -Wpedantic $<$<BOOL:${VEXA_WERROR}>:-Werror>)
    # Without contraction every platform gives the same samples. Without traps, clamps vectorise.
    add_compile_options(-ffp-contract=off -fno-trapping-math)
    # Error records name their source file from the root of the project.
    add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
endif()

if(VEXA_SANITIZERS)
    add_compile_options(-fsanitize=${VEXA_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${VEXA_SANITIZERS})
endif()
if(VEXA_BUILD_FUZZERS)
    # Tracing comparisons and the stack slows the sample loops down more than it helps.
    add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp,stack-depth)
endif()

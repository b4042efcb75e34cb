# Warnings are errors in every build type.
#
# GCC 12 at -O3 (Release) and -Os (MinSizeRel) inlines std::string and std::vector deep
# enough that its flow analysis reports -Wrestrict, -Wmaybe-uninitialized,
# -Warray-bounds, -Wstringop-overread and -Wstringop-overflow inside the standard library
# itself (memcpy of a string that cannot overlap, a moved-from string's buffer, memmove
# at or from an empty vector's end, a byte written into a vector just grown), for code
# that is sound. Those are left out at those optimisation levels on GCC before 13; the
# other build types keep them, so the project's own code is still checked by them.
add_compile_options(-Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(
        "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CONFIG:Release,MinSizeRel>>:-Wno-restrict;-Wno-maybe-uninitialized;-Wno-array-bounds;-Wno-stringop-overread;-Wno-stringop-overflow>")
endif()

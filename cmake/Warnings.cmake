# Warnings are errors only where we choose the compiler: our tests, CI, fuzz
# and bench builds turn PDFCODECS_WERROR on (see the Makefile). A user's build
# with another compiler version must not fail because it warns about
# something new, so the option is off by default.
option(PDFCODECS_WERROR "Treat compiler warnings as errors (developer builds)" OFF)

function(pdfcodecs_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    $<$<BOOL:${PDFCODECS_WERROR}>:-Werror>)
endfunction()

# Shared libraries must resolve every symbol at link time. clang's sanitizer
# runtimes are linked into executables only, so the check is left out there.
function(pdfcodecs_no_undefined target)
  if(NOT (PDFCODECS_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

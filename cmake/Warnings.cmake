# Warnings are errors in everything we build.
function(pdfcodecs_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror)
endfunction()

# Shared libraries must resolve every symbol at link time. clang's sanitizer
# runtimes are linked into executables only, so the check is left out there.
function(pdfcodecs_no_undefined target)
  if(NOT (PDFCODECS_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

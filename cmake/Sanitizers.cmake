# ASan + UBSan for the whole build; any UB report aborts the test.
if(PDFCODECS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang links the sanitizer runtime into executables only; a shared
    # library finds it there at load time, so it cannot be linked with
    # --no-undefined. -z undefs at the end of the rule lifts that.
    string(APPEND CMAKE_CXX_CREATE_SHARED_LIBRARY " -Wl,-z,undefs")
  endif()
endif()

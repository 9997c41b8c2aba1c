# KH_SANITIZE=ON builds everything (our libraries, programs and tests) with
# AddressSanitizer and UndefinedBehaviorSanitizer. scripts/test --sanitize
# uses it in a build folder of its own; the run-time options live there too.

option(KH_SANITIZE "Build with -fsanitize=address,undefined" OFF)

if(KH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  # Line tables are all a sanitizer report needs; full debug information
  # makes the compiles and links of the window tests much slower.
  add_compile_options(-g1)
  # Timing bounds of tests allow for the sanitizers' slower code.
  add_compile_definitions(KH_SANITIZED)
  add_link_options(-fsanitize=address,undefined)
endif()

# FOLVANE_SANITIZE="address;undefined" or "thread" instruments every target.
if(FOLVANE_SANITIZE)
  string(REPLACE ";" "," _san "${FOLVANE_SANITIZE}")
  add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # GCC's flow analysis misreads instrumented standard-library code (std::regex, std::function).
  add_compile_options(-Wno-maybe-uninitialized)
  add_link_options(-fsanitize=${_san})
endif()

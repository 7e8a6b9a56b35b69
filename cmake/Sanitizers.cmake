# FOLVANE_SANITIZE="address;undefined" or "thread" instruments every target.
if(FOLVANE_SANITIZE)
  string(REPLACE ";" "," _san "${FOLVANE_SANITIZE}")
  add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # GCC's flow analysis misreads instrumented standard-library code (std::regex, std::function).
  add_compile_options(-Wno-maybe-uninitialized)
  add_link_options(-fsanitize=${_san})
  # Every test then also checks the invariants: Q_ASSERT stays on in a release build, and the
  # standard library checks its preconditions (indexes, empty containers, iterators).
  add_compile_definitions(QT_FORCE_ASSERTS _GLIBCXX_ASSERTIONS)
endif()

# Warnings on, for every target of the project.
# FOLVANE_WERROR=ON (scripts/test) makes every warning an error; a plain build only reports them.
option(FOLVANE_WERROR "Treat warnings as errors" OFF)
function(folvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(FOLVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

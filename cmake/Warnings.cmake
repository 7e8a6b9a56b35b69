# Warnings on, for every target of the project.
function(folvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Shared build settings: warnings, language level and sanitizers for every target of ours.

if(TR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# The fuzz build instruments every library of ours for coverage; only the harnesses link the
# fuzzer's own main (tests/fuzz).
if(TR_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Applies our warning level to a target. Third-party headers come in as SYSTEM includes.
function(tr_setup_target target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wno-unused-parameter>)
endfunction()

# A static library of ours; areas add their sources with target_sources from their own folder.
function(tr_add_library target)
  add_library(${target} STATIC ${ARGN})
  tr_setup_target(${target})
endfunction()

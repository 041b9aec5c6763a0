# Every target of ours gets the same strict warnings; CI turns them into errors.
function(quendal_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /utf-8 $<$<BOOL:${QUENDAL_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
      $<$<BOOL:${QUENDAL_WERROR}>:-Werror>)
  endif()
endfunction()

# Copies a third-party ES module with one import specifier replaced, for page
# code that names its sibling module by an outside address: the copy the
# program serves must import the sibling from the program itself.
#   cmake -DIN=file -DOUT=file -DFROM=specifier -DTO=specifier -P rewrite_import.cmake
# Fails when FROM is not in the file (another release of the package).
foreach(var IN ITEMS IN OUT FROM TO)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "rewrite_import: ${var} is not set")
  endif()
endforeach()
file(READ "${IN}" text)
string(FIND "${text}" "\"${FROM}\"" at)
if(at EQUAL -1)
  message(FATAL_ERROR "rewrite_import: ${IN} does not import \"${FROM}\"; is the pinned package release installed (scripts/deps)?")
endif()
string(REPLACE "\"${FROM}\"" "\"${TO}\"" text "${text}")
file(WRITE "${OUT}.tmp" "${text}")
file(RENAME "${OUT}.tmp" "${OUT}")

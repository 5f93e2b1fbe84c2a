# zu_byte_array(FILE NAME OUT_ARRAY OUT_LENGTH): the C++ text of a byte array NAME holding the
# bytes of FILE, and their count. Included by the embedding scripts of icons and animations.
function(zu_byte_array file name out_array out_length)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR len "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${out_array} "static const unsigned char ${name}[] = {${bytes}};\n" PARENT_SCOPE)
  set(${out_length} ${len} PARENT_SCOPE)
endfunction()

# Writes the table of the compiled-in animations that images/AnimatedImage.cpp includes: one byte
# array per GIF file gif/<id>.gif. Run as: cmake -DSRC=<gif folder> -DOUT=<file> -P EmbedGifs.cmake
file(GLOB gifs ${SRC}/*.gif)
list(SORT gifs)
set(arrays "")
set(rows "")
set(n 0)
foreach(gif ${gifs})
  get_filename_component(id ${gif} NAME_WE)
  file(READ ${gif} hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR len "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "static const unsigned char kGif${n}[] = {${bytes}};\n")
  string(APPEND rows "    {${id}, kGif${n}, ${len}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from ui/widgets/images/gif by EmbedGifs.cmake; do not edit.\n"
  "#pragma once\n${arrays}\n"
  "struct CZuEmbeddedGif\n{\n    unsigned id;\n    const unsigned char* data;\n    unsigned long length;\n};\n"
  "static const CZuEmbeddedGif kZuEmbeddedGifs[] = {\n${rows}};\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)

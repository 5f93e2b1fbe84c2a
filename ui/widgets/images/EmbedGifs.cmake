# Writes the table of the compiled-in animations that images/AnimatedImage.cpp includes: one byte
# array per GIF file gif/<id>.gif. Run as: cmake -DSRC=<gif folder> -DOUT=<file> -P EmbedGifs.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../EmbedBytes.cmake)
file(GLOB gifs ${SRC}/*.gif)
list(SORT gifs)
set(arrays "")
set(rows "")
set(n 0)
foreach(gif ${gifs})
  get_filename_component(id ${gif} NAME_WE)
  zu_byte_array(${gif} kGif${n} array len)
  string(APPEND arrays "${array}")
  string(APPEND rows "    {${id}, kGif${n}, ${len}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from ui/widgets/images/gif by EmbedGifs.cmake; do not edit.\n"
  "#pragma once\n${arrays}\n"
  "struct CZuEmbeddedGif\n{\n    unsigned id;\n    const unsigned char* data;\n    unsigned long length;\n};\n"
  "static const CZuEmbeddedGif kZuEmbeddedGifs[] = {\n${rows}};\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)

# Writes the icon table that model/IconRegistry.cpp includes: one byte array per PNG file
# png/<id>_<size>.png. Run as: cmake -DSRC=<png folder> -DOUT=<file> -P EmbedIcons.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../EmbedBytes.cmake)
file(GLOB pngs ${SRC}/*.png)
list(SORT pngs)
set(arrays "")
set(rows "")
set(n 0)
foreach(png ${pngs})
  get_filename_component(name ${png} NAME_WE)
  string(REPLACE "_" ";" parts ${name})
  list(GET parts 0 id)
  list(GET parts 1 size)
  zu_byte_array(${png} kIcon${n} array len)
  string(APPEND arrays "${array}")
  string(APPEND rows "    {${id}, ${size}, kIcon${n}, ${len}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUT}.tmp "// Generated from ui/widgets/icons/png by EmbedIcons.cmake; do not edit.\n"
  "#pragma once\n${arrays}\n"
  "struct CZuEmbeddedIcon\n{\n    unsigned id;\n    int size;\n    const unsigned char* data;\n    unsigned long length;\n};\n"
  "static const CZuEmbeddedIcon kZuEmbeddedIcons[] = {\n${rows}};\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)

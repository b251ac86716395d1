# Writes a C++ source holding every file below INPUT_DIR as a byte array, in a table sorted by
# path in byte order. An empty INPUT_DIR gives an empty table.
set(entries "")
set(arrays "")
set(paths "")
if(INPUT_DIR AND IS_DIRECTORY ${INPUT_DIR})
  file(GLOB_RECURSE files RELATIVE ${INPUT_DIR} ${INPUT_DIR}/*)
  set(paths ${files})
endif()
# Byte order, as the lookup's binary search expects.
list(SORT paths COMPARE STRING CASE SENSITIVE ORDER ASCENDING)
set(index 0)
foreach(path IN LISTS paths)
  file(READ ${INPUT_DIR}/${path} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "alignas(16) constexpr char asset_${index}[] = {${bytes}'\\0'};\n")
  string(APPEND entries "    {\"${path}\", std::string_view(asset_${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from the web app's build output; do not edit.
#include \"web/embedded.hpp\"

#include <array>

namespace glimmerdeck {
namespace {
${arrays}
constexpr std::array<AssetEntry, ${index}> table{{
${entries}}};
}  // namespace

std::span<const AssetEntry> Assets::entries() { return table; }

}  // namespace glimmerdeck
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)

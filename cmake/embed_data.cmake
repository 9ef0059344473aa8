# Writes OUTPUT, a C++ source holding every file of DATA_DIR/defaults and DATA_DIR/demo
# byte for byte, for embedded_data_files() (utilities/embedded_data.hpp).
# Run as: cmake -DDATA_DIR=... -DOUTPUT=... -P embed_data.cmake
set(body "")
set(table "")
set(index 0)
foreach(folder defaults demo)
    file(GLOB files LIST_DIRECTORIES false RELATIVE ${DATA_DIR}/${folder} ${DATA_DIR}/${folder}/*)
    list(SORT files)
    foreach(name IN LISTS files)
        file(READ ${DATA_DIR}/${folder}/${name} hex HEX)
        string(LENGTH "${hex}" hex_length)
        math(EXPR size "${hex_length} / 2")
        # Each byte as a character literal, 16 to a source line. (Array initialisers, not
        # string literals: those have a length limit of their own.)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
        string(REPEAT "'[^']*'," 16 sixteen)
        string(REGEX REPLACE "(${sixteen})" "\\1\n    " bytes "${bytes}")
        string(APPEND body "// ${folder}/${name}, ${size} bytes\nconst char file_${index}[] = {\n    ${bytes}'\\0'};\n\n")
        string(APPEND table "        {\"${folder}\", \"${name}\", std::string_view(file_${index}, ${size})},\n")
        math(EXPR index "${index} + 1")
    endforeach()
endforeach()
if(index EQUAL 0)
    message(FATAL_ERROR "no data files under ${DATA_DIR}")
endif()
set(source "// Generated from the data folder at build time; do not edit.
#include \"utilities/embedded_data.hpp\"

namespace quirva {

namespace {

${body}}  // namespace

std::span<const EmbeddedFile> embedded_data_files() {
    static const EmbeddedFile files[] = {
${table}    };
    return files;
}

}  // namespace quirva
")
# Rewrite only on change, so an unchanged data folder does not rebuild the library.
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
    if(old STREQUAL source)
        return()
    endif()
endif()
file(WRITE ${OUTPUT} "${source}")

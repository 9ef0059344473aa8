# The delivered data files (data/defaults and data/demo) are built into the program, so that
# `quirva --init DIR` and `quirva --demo DIR` need nothing beside the binary.
file(GLOB QUIRVA_DATA_FILES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/data/defaults/*
    ${CMAKE_SOURCE_DIR}/data/demo/*)
set(QUIRVA_EMBEDDED_SOURCE ${CMAKE_BINARY_DIR}/generated/embedded_data.cpp)
add_custom_command(
    OUTPUT ${QUIRVA_EMBEDDED_SOURCE}
    COMMAND ${CMAKE_COMMAND}
        -DDATA_DIR=${CMAKE_SOURCE_DIR}/data
        -DOUTPUT=${QUIRVA_EMBEDDED_SOURCE}
        -P ${CMAKE_SOURCE_DIR}/cmake/embed_data.cmake
    DEPENDS ${QUIRVA_DATA_FILES} ${CMAKE_SOURCE_DIR}/cmake/embed_data.cmake
    COMMENT "Embedding the delivered data files"
    VERBATIM)
target_sources(quirva_utilities PRIVATE ${QUIRVA_EMBEDDED_SOURCE})

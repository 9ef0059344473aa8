# The SQLite door and what it stores: the only part of the program that uses SQLite (the
# system's library, libsqlite3). Kept copies are packed with zlib (the system's libz).
# Both are linked in from their static libraries where those are installed (libsqlite3-dev
# and zlib1g-dev carry them): the dynamic linker then has no library of theirs to load,
# relocate and bind at every start, for what only printing and the journal use.
option(QUIRVA_STATIC_SQLITE "Link SQLite and zlib statically when their .a files exist" ON)
find_library(QUIRVA_SQLITE_ARCHIVE NAMES libsqlite3.a)
find_library(QUIRVA_ZLIB_ARCHIVE NAMES libz.a)
if(QUIRVA_STATIC_SQLITE AND QUIRVA_SQLITE_ARCHIVE AND QUIRVA_ZLIB_ARCHIVE)
    find_path(QUIRVA_SQLITE_INCLUDE sqlite3.h REQUIRED)
    find_path(QUIRVA_ZLIB_INCLUDE zlib.h REQUIRED)
    find_package(Threads REQUIRED)
    target_include_directories(quirva_platform PUBLIC ${QUIRVA_SQLITE_INCLUDE} ${QUIRVA_ZLIB_INCLUDE})
    target_link_libraries(quirva_platform PUBLIC ${QUIRVA_SQLITE_ARCHIVE} ${QUIRVA_ZLIB_ARCHIVE} Threads::Threads ${CMAKE_DL_LIBS} m)
else()
    find_package(SQLite3 REQUIRED)
    target_link_libraries(quirva_platform PUBLIC SQLite::SQLite3)
    find_package(ZLIB REQUIRED)
    target_link_libraries(quirva_platform PUBLIC ZLIB::ZLIB)
endif()

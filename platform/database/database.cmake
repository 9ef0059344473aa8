# The SQLite door and what it stores: the only part of the program that uses SQLite (the
# system's library, libsqlite3).
find_package(SQLite3 REQUIRED)
target_link_libraries(quirva_platform PUBLIC SQLite::SQLite3)
# Kept copies are packed with zlib (the system's libz).
find_package(ZLIB REQUIRED)
target_link_libraries(quirva_platform PUBLIC ZLIB::ZLIB)

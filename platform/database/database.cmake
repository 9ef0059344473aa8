# The document journal's storage: the only part of the program that uses SQLite (the
# system's library, libsqlite3).
find_package(SQLite3 REQUIRED)
target_link_libraries(quirva_platform PUBLIC SQLite::SQLite3)

# The benchmark suite (bench/): `cmake --build BUILD --target bench` or `make bench` builds
# quirva, the bench driver and its reference program, then prints the table of figures.
# Not part of the tests.
add_executable(quirva_bench_minimal_curses EXCLUDE_FROM_ALL bench/minimal_curses.cpp)
target_include_directories(quirva_bench_minimal_curses PRIVATE ${CURSES_INCLUDE_DIRS})
target_link_libraries(quirva_bench_minimal_curses PRIVATE ${CURSES_LIBRARIES})

# One file a section; bench/bench.hpp is what they share.
add_executable(quirva_bench EXCLUDE_FROM_ALL bench/quirva_bench.cpp bench/idle.cpp
    bench/terminal_bytes.cpp bench/key_to_screen.cpp bench/start_up.cpp bench/work_per_key.cpp
    bench/printing.cpp bench/sort_and_search.cpp bench/journal.cpp bench/curses_reference.cpp
    bench/paired_rows.cpp bench/series_commits.cpp bench/money_owed.cpp)
target_link_libraries(quirva_bench PRIVATE quirva_app quirva_reference_model util)
# fsync and fdatasync made free, the reference of the series-commit rows.
add_library(quirva_bench_no_sync MODULE EXCLUDE_FROM_ALL bench/no_sync.cpp)
target_include_directories(quirva_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(quirva_bench PRIVATE
    QUIRVA_BENCH_BINARY="$<TARGET_FILE:quirva>"
    QUIRVA_BENCH_MINIMAL="$<TARGET_FILE:quirva_bench_minimal_curses>"
    QUIRVA_BENCH_NO_SYNC="$<TARGET_FILE:quirva_bench_no_sync>"
    QUIRVA_BENCH_BASELINE="${CMAKE_SOURCE_DIR}/bench/baseline.txt")

set(QUIRVA_BENCH_FLAGS "" CACHE STRING "Extra options of quirva_bench for the bench target")
separate_arguments(quirva_bench_flags UNIX_COMMAND "${QUIRVA_BENCH_FLAGS}")
add_custom_target(bench
    COMMAND quirva_bench ${quirva_bench_flags}
    DEPENDS quirva quirva_bench quirva_bench_minimal_curses quirva_bench_no_sync
    USES_TERMINAL
    COMMENT "Measuring quirva against its references")

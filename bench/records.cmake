# The records: a generator of realistic records files, and the write and export benchmarks.
add_executable(records_gen records_gen.cpp)
target_link_libraries(records_gen PRIVATE records)
varno_add_bench(records_bench records_bench.cpp tools records)

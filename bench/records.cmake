# The records: a generator of realistic records files, and the write and export benchmarks.
add_executable(records_gen records_gen.cpp)
target_link_libraries(records_gen PRIVATE records)
varno_add_bench(records_bench records_bench.cpp tools records)
# The engineer's queries on a generated store named by RECORDS_BENCH_STORE (records_query_bench.sh).
varno_add_bench(records_query_bench records_query_bench.cpp tools records)

add_executable(log_bench ${CMAKE_CURRENT_LIST_DIR}/log_bench.cpp)
target_link_libraries(log_bench PRIVATE zt_foundation benchmark::benchmark)
folvane_warnings(log_bench)

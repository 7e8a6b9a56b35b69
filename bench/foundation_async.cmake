# Asynchronous log lines per second beside the synchronous writer, and local-socket
# messages per second.
add_executable(logasync_bench ${CMAKE_CURRENT_LIST_DIR}/logasync_bench.cpp)
target_link_libraries(logasync_bench PRIVATE zt_foundation benchmark::benchmark)
folvane_warnings(logasync_bench)

add_executable(localsocket_bench ${CMAKE_CURRENT_LIST_DIR}/localsocket_bench.cpp)
target_link_libraries(localsocket_bench PRIVATE zt_foundation benchmark::benchmark)
folvane_warnings(localsocket_bench)

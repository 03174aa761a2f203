include_guard(GLOBAL)

# A library's unit tests: one executable in the library's folder, its cases found by CTest.
# Nothing is built without GoogleTest or when the tests are switched off.
function(kopa_tools_unit_tests name)
    cmake_parse_arguments(PARSE_ARGV 1 UNIT "" "" "SOURCES;LIBRARIES")
    if(NOT KOPA_BUILD_TESTS)
        return()
    endif()
    find_package(GTest)
    if(NOT GTest_FOUND)
        return()
    endif()
    include(GoogleTest)
    add_executable(${name} ${UNIT_SOURCES})
    target_link_libraries(${name} PRIVATE ${UNIT_LIBRARIES} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30)
endfunction()

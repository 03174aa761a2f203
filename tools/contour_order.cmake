# Contour finding and the cutting order for kopa-host: plain geometry, no picture libraries
# (the geometry is the companions' shared one).
add_library(kopa_contour_order STATIC ${CMAKE_CURRENT_LIST_DIR}/common/contour_order.cc)
target_include_directories(kopa_contour_order PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kopa_contour_order PUBLIC kopa_tools_common)

if(KOPA_BUILD_TESTS)
    find_package(GTest)
    if(GTest_FOUND)
        include(GoogleTest)
        # The converter's own library runs the written paths, as the converter would.
        add_executable(kopa_contour_order_tests
            ${CMAKE_CURRENT_LIST_DIR}/common/contour_order_test.cc
            ${CMAKE_CURRENT_LIST_DIR}/tests/support/scratch_folder.cc
        )
        target_include_directories(kopa_contour_order_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
        target_link_libraries(kopa_contour_order_tests PRIVATE
            kopa_contour_order kopa_core GTest::gtest GTest::gtest_main)
        target_compile_definitions(kopa_contour_order_tests PRIVATE
            KOPA_E2E_SHARED="${PROJECT_SOURCE_DIR}/tests/e2e/shared")
        gtest_discover_tests(kopa_contour_order_tests DISCOVERY_TIMEOUT 30)
    endif()
endif()

# Unit tests of the update service's parts; they sign with the real minisign tool and download from a
# local HTTPS server whose certificate comes from the test CA.
set(QUORIN_TEST_PKI_DIR "${CMAKE_BINARY_DIR}/update-test-pki")
execute_process(COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tools/make-test-pki" "${QUORIN_TEST_PKI_DIR}"
                RESULT_VARIABLE pki_result)
if(NOT pki_result EQUAL 0)
  message(FATAL_ERROR "cannot make the update test certificates (openssl missing?)")
endif()

add_executable(updater_tests
  tests/testing/https_test_server.cpp
  tests/testing/minisign_tool.cpp
  tests/updater/install_release_test.cpp
  tests/updater/install_test.cpp
  tests/updater/manifest_test.cpp
  tests/updater/semver_test.cpp
  tests/updater/signature_test.cpp
  tests/updater/updater_service_test.cpp)
target_include_directories(updater_tests PRIVATE tests src)
target_link_libraries(updater_tests PRIVATE terminal_updater GTest::gtest_main)
target_compile_definitions(updater_tests PRIVATE QUORIN_TEST_PKI_DIR="${QUORIN_TEST_PKI_DIR}")
gtest_discover_tests(updater_tests DISCOVERY_MODE PRE_TEST)

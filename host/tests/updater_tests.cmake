# Unit tests of the update service and its parts; they sign with the real minisign tool and download from
# a local HTTPS server whose certificate comes from the test CA.
add_executable(updater_tests
  tests/testing/https_test_server.cpp
  tests/testing/minisign_tool.cpp
  tests/updater/executable_kind_test.cpp
  tests/updater/install_release_test.cpp
  tests/updater/install_test.cpp
  tests/updater/manifest_signature_test.cpp
  tests/updater/manifest_test.cpp
  tests/updater/process_restart_test.cpp
  tests/updater/release_check_test.cpp
  tests/updater/semver_test.cpp
  tests/updater/signature_test.cpp
  tests/updater/updater_bridge_test.cpp
  tests/updater/updater_service_test.cpp)
target_include_directories(updater_tests PRIVATE tests src)
target_link_libraries(updater_tests PRIVATE terminal_services GTest::gtest_main)
target_compile_definitions(updater_tests PRIVATE QUORIN_TEST_PKI_DIR="${QUORIN_UPDATE_TEST_PKI}")
gtest_discover_tests(updater_tests DISCOVERY_MODE PRE_TEST)

# Update settings of the build. The product fetches updates from QUORIN_UPDATE_ENDPOINT and trusts the
# system's certificate store only; a test build fetches them from a fixed local endpoint and trusts only
# the test CA made here, with the test signing key.
option(QUORIN_UPDATE_TEST_BUILD "Fetch updates from the local test endpoint, trusting only the test CA" OFF)
set(QUORIN_VERSION "${PROJECT_VERSION}" CACHE STRING "Version the host reports and compares with the update manifest")
set(QUORIN_UPDATE_TEST_PKI "${CMAKE_BINARY_DIR}/update-test-pki" CACHE PATH
    "Test CA, certificates and signing key of the local update endpoint (made when missing)")
set(QUORIN_UPDATE_TEST_ENDPOINT "https://localhost:8443/edge-frontend/latest.json")

execute_process(COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tools/make-test-pki" "${QUORIN_UPDATE_TEST_PKI}"
                RESULT_VARIABLE pki_result)
if(NOT pki_result EQUAL 0)
  message(FATAL_ERROR "cannot make the update test certificates and key (openssl and minisign are needed)")
endif()

set(QUORIN_UPDATE_TEST_CA "")
if(QUORIN_UPDATE_TEST_BUILD)
  set(QUORIN_UPDATE_ENDPOINT "${QUORIN_UPDATE_TEST_ENDPOINT}")
  set(QUORIN_UPDATE_TEST_CA "${QUORIN_UPDATE_TEST_PKI}/ca.pem")
  execute_process(COMMAND base64 -w0 "${QUORIN_UPDATE_TEST_PKI}/update.pub"
                  OUTPUT_VARIABLE QUORIN_UPDATE_PUBKEY RESULT_VARIABLE key_result)
  if(NOT key_result EQUAL 0)
    message(FATAL_ERROR "cannot read the update test key")
  endif()
endif()

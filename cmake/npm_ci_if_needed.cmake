# Runs `npm ci` only when node_modules is missing or older than package-lock.json.
set(lock ${FRONTEND_DIR}/package-lock.json)
set(marker ${FRONTEND_DIR}/node_modules/.package-lock.json)
if(NOT EXISTS ${marker} OR ${lock} IS_NEWER_THAN ${marker})
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${FRONTEND_DIR}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "npm ci failed")
  endif()
endif()
